#pragma once
// Which option an argument names. Scripts written for the SDK's translator shorten option names
// (-fi for -fixed, -pri for -priority) and sometimes add letters to them (-calls for -call); both
// are read here the way that translator reads them, but a name that could mean two different
// options is refused instead of picked.
#include <string>
#include <string_view>
#include <vector>

namespace petran {

struct OptionMatch {
    // The option's own name ("-fixed" for "-fi"; "-call" for "-callentrypoint", its long form),
    // empty when the argument names no option or more than one.
    std::string_view option;
    // The names the argument could stand for, when it stands for several options.
    std::vector<std::string_view> candidates;
};

// Reads an argument that starts with '-'. In order: the exact name of an option; the start of
// option names that all mean one option; an option name followed by other letters, unless those
// letters begin to spell a longer option name.
OptionMatch matchOption(std::string_view arg);

// The name matchOption found, or a UsageError naming the candidates or saying it is unknown.
std::string_view optionNamed(std::string_view arg);

} // namespace petran
