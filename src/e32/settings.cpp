/*
 * Maps capability bits and process priorities to and from their names, using two fixed tables.
 * capabilityName and capabilityBit index and search kCapabilityNames. parseCapabilityList walks a
 * list left to right, handles All and None itself and calls capabilityBit for every other name.
 * priorityFromName accepts a whole name or a long enough prefix, and priorityLabel maps a value
 * back to its dump label; all name matching ignores case.
 */
#include "e32/settings.h"

#include "e32/text_format.h"

#include <array>
#include <stdexcept>

namespace e32 {
namespace {

// The array position is the capability bit: "ReadUserData" sits at index 15, so capabilityBit
// returns 15 for it.
constexpr std::array<std::string_view, kNamedCapabilityCount> kCapabilityNames = {"TCB",
                                                                                  "CommDD",
                                                                                  "PowerMgmt",
                                                                                  "MultimediaDD",
                                                                                  "ReadDeviceData",
                                                                                  "WriteDeviceData",
                                                                                  "DRM",
                                                                                  "TrustedUI",
                                                                                  "ProtServ",
                                                                                  "DiskAdmin",
                                                                                  "NetworkControl",
                                                                                  "AllFiles",
                                                                                  "SwEvent",
                                                                                  "NetworkServices",
                                                                                  "LocalServices",
                                                                                  "ReadUserData",
                                                                                  "WriteUserData",
                                                                                  "Location",
                                                                                  "SurroundingsDD",
                                                                                  "UserEnvironment"};

// Entries are tried in order and the first match wins; the accepted prefixes ("low", "back",
// "fore", "high", "wind", "file", "real", "supe") all differ, so no short form matches two
// entries.
constexpr std::array<PriorityName, 8> kPriorities = {{
    {"low", 3, kLowestPriority, "low"},
    {"background", 4, 250, "background"},
    {"foreground", 4, 350, "foreground"},
    {"high", 4, 450, "high"},
    {"windowserver", 4, 650, "window server"},
    {"fileserver", 4, 750, "file server"},
    {"realtimeserver", 4, 850, "real-time server"},
    {"supervisor", 4, kHighestPriority, "supervisor"},
}};

bool isSeparator(char c)
{
    // Both signs count as separators, so a name can never contain '+' or '-'; the parser tells
    // them apart only by counting them.
    return c == ' ' || c == '\t' || c == '+' || c == '-';
}

} // namespace

std::optional<std::string_view> capabilityName(unsigned bit)
{
    if (bit < kCapabilityNames.size())
        return kCapabilityNames[bit];
    return std::nullopt;
}

std::optional<unsigned> capabilityBit(std::string_view name)
{
    for (unsigned bit = 0; bit < kCapabilityNames.size(); ++bit)
        if (equalsIgnoringCase(name, kCapabilityNames[bit]))
            return bit;
    return std::nullopt;
}

std::uint64_t parseCapabilityList(std::string_view text)
{
    std::uint64_t set = 0;
    std::size_t at = 0;
    bool sawName = false;
    // For example, "All -TCB": All sets bits 0..19, then " -" marks a removal and TCB clears bit
    // 0, giving 0xFFFFE.
    while (at < text.size()) {
        // Blanks and '+' only separate; a '-' among the separators makes the next name a removal.
        bool remove = false;
        std::size_t separators = 0;
        while (at < text.size() && isSeparator(text[at])) {
            remove = remove || text[at] == '-';
            // Blanks are not counted, so "A + B" has one separator, while "A+-B" has two and
            // throws below.
            separators += text[at] == '+' || text[at] == '-';
            ++at;
        }
        // Trailing blanks alone end the list quietly; a trailing '+' or '-' throws.
        if (at == text.size()) {
            if (separators > 0)
                throw std::invalid_argument("the capability list ends with '" + std::string(1, text.back()) +
                                            "' but no name follows it");
            break;
        }
        // A single leading sign is accepted, so "-TCB" at the start removes from the empty set and
        // leaves it empty.
        if (separators > 1)
            throw std::invalid_argument("a capability name is missing between two of '+' and '-'");
        std::size_t end = at;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const std::string_view name = text.substr(at, end - at);
        at = end;
        sawName = true;
        // All and None are tested before the table and act where they stand, so order matters:
        // "All None TCB" yields only bit 0.
        if (equalsIgnoringCase(name, "All")) {
            if (remove)
                throw std::invalid_argument("\"-All\" is not allowed: remove single capabilities from All instead");
            set |= kAllNamedCapabilities;
        } else if (equalsIgnoringCase(name, "None")) {
            if (remove)
                throw std::invalid_argument("\"-None\" is not allowed: None already empties the set");
            set = 0;
        } else if (const auto bit = capabilityBit(name)) {
            if (remove)
                set &= ~(std::uint64_t{1} << *bit);
            else
                set |= std::uint64_t{1} << *bit;
        } else {
            throw std::invalid_argument("\"" + std::string(name) + "\" is not a capability name");
        }
    }
    // Reached with sawName false for an empty text or one made only of blanks.
    if (!sawName)
        throw std::invalid_argument("the capability list is empty: give names, None, or a number");
    return set;
}

std::optional<std::uint16_t> priorityFromName(std::string_view text)
{
    for (const PriorityName& p : kPriorities) {
        // The length must lie between shortest and the full name: "back" matches background, "bac"
        // is too short, and "lo" fails because low needs all 3 letters.
        if (text.size() >= p.shortest && text.size() <= p.name.size() &&
            equalsIgnoringCase(text, p.name.substr(0, text.size())))
            return p.value;
    }
    return std::nullopt;
}

std::string_view priorityLabel(std::uint16_t value)
{
    // Only the eight table values have labels; 300, for instance, falls through to "non-standard".
    for (const PriorityName& p : kPriorities)
        if (p.value == value)
            return p.label;
    return "non-standard";
}

} // namespace e32
