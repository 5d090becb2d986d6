#pragma once
// The named values of header settings, both ways: capability names and bits, process priority
// names and values. The dump prints them and the command line reads them, from this one table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace e32 {

// Bits 0..19 of iCaps[0] carry a name; every other bit of the 64 has none.
inline constexpr unsigned kNamedCapabilityCount = 20;
inline constexpr std::uint64_t kAllNamedCapabilities = (std::uint64_t{1} << kNamedCapabilityCount) - 1;

// "TCB", "CommDD", ... for bits 0..19; nothing for other bits.
std::optional<std::string_view> capabilityName(unsigned bit);
// The bit of a capability name in any case ("readuserdata" -> 15).
std::optional<unsigned> capabilityBit(std::string_view name);

// Reads a capability list as the SDK's tools do: starting from the empty set, names separated by
// blanks, '+' or '-' are read left to right; a name after '-' is removed, any other is added; "All"
// adds every named capability and "None" empties the set. Names in any case. Throws
// std::invalid_argument with a message for the user (an unknown name, "-All", "-None", a missing
// name). A list starting with a digit is not a list: the caller reads it as a number.
std::uint64_t parseCapabilityList(std::string_view text);

// The process priorities an EXE can ask for, with their iProcessPriority values.
struct PriorityName {
    std::string_view name; // as the SDK spells it, lower case: "background"
    std::size_t shortest;  // the fewest leading letters accepted: 4 for "back", all of "low"
    std::uint16_t value;
    std::string_view label; // for the dump: "window server"
};
// A priority given as a number must lie between the lowest and the highest named one.
inline constexpr std::uint16_t kLowestPriority = 150;
inline constexpr std::uint16_t kHighestPriority = 950;
// The value of a name in any case, whole or cut to at least its `shortest` letters.
std::optional<std::uint16_t> priorityFromName(std::string_view text);
// "foreground" for 350, "non-standard" for a value without a name.
std::string_view priorityLabel(std::uint16_t value);

} // namespace e32
