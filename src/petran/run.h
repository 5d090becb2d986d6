#pragma once
// Carrying out a command line: the messages the user sees and the exit status.
#include <ostream>
#include <span>
#include <string_view>

namespace petran {

// Exit statuses. Every failure is in 1...125: callers read 126 and above (and 255) as "the tool
// could not be run at all".
enum ExitStatus : int {
    kSuccess = 0,
    kInvalidImage = 1,     // the file is not a valid image, or -dump found it invalid
    kUsageError = 2,       // wrong command line
    kUnsupportedImage = 3, // an image of a kind or with a feature this tool does not handle
    kFileError = 4,        // a file can't be read or written
    kInternalError = 5,    // a fault of the tool itself, or out of memory
};

// Runs the arguments after the program name. Results go to `out`, errors and warnings to `err`.
// Never throws; every problem becomes a message and a status.
int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace petran
