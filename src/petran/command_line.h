#pragma once
// What the user asked for, taken from the command line.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "e32/operations.h"

namespace petran {

enum class Action {
    Help,    // -h, --help
    Rewrite, // any option that changes the image: -compress, -nocompress, -heap, -uid1, ...
    Dump,    // -dump [FLAGS], -info [FLAGS], or a file name alone
};

struct Command {
    Action action = Action::Help;
    e32::ImageChanges changes;      // for Rewrite; compression unset keeps the image's form
    e32::DumpSections dumpSections; // for Dump
    bool ownReport = false;         // -info: our readable report instead of the SDK's dump
    bool verbose = false;           // -v: print the dump of the new file after a rewrite
    std::string input;
    std::optional<std::string> output; // written instead of the input when given
};

// The command line is wrong; the message says how, in the user's words.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Options and file names may come in any order;
// "--" ends the options, so a file name may start with '-'.
Command parseCommandLine(std::span<const std::string_view> args);

// The text -h prints.
std::string usageText();

} // namespace petran
