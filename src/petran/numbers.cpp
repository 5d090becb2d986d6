/*
 * Parses a typed number: parseFieldValue takes an optional 0x prefix to choose base 16, then
 * passes each character through digitValue, which refuses anything that is not a digit of that
 * base.
 */
#include "petran/numbers.h"

namespace petran {
namespace {

std::optional<unsigned> digitValue(char c, unsigned base)
{
    unsigned value = 0;
    if (c >= '0' && c <= '9')
        value = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = static_cast<unsigned>(c - 'A' + 10);
    else
        return std::nullopt;
    // Keeps hexadecimal letters out of decimal: 'a' in base 10 gives nothing.
    if (value >= base)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::uint32_t> parseFieldValue(std::string_view text, std::uint32_t max)
{
    unsigned base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;

    // Checked after every digit, so any number of leading zeros is fine and nothing overflows.
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = digitValue(c, base);
        if (!digit)
            return std::nullopt;
        // Since value is at most max, a 32-bit number, before this step, the result fits in 64
        // bits. With max 255, "0x100" gives 1, 16, then 256, which is refused.
        value = value * base + *digit;
        if (value > max)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace petran
