/*
 * Checks that a list of code lengths forms an acceptable prefix code, then assigns canonical codes
 * from the lengths alone.
 */
#include "e32/deflate/canonical_code.h"

#include <array>

#include "e32/deflate/symbols.h"

namespace e32::deflate {

bool isValidCodeLengthSet(std::span<const std::uint8_t> lengths)
{
    std::uint64_t kraft = 0; // in units of 2^-27
    std::size_t used = 0;
    std::uint8_t onlyLength = 0;
    for (const std::uint8_t length : lengths) {
        if (length == 0)
            continue;
        if (length > kMaxCodeLength)
            return false;
        // Each length L adds 2^(27-L), and a complete code sums to exactly 2^27. For example,
        // lengths 1, 2 and 2 give 2^26 + 2^25 + 2^25 = 2^27.
        kraft += std::uint64_t{1} << (kMaxCodeLength - length);
        ++used;
        onlyLength = length;
    }
    if (used == 0)
        return true;
    // A single symbol of length 1 is the only incomplete code accepted.
    if (used == 1)
        return onlyLength == 1;
    return kraft == std::uint64_t{1} << kMaxCodeLength;
}

std::vector<std::uint32_t> canonicalCodes(std::span<const std::uint8_t> lengths)
{
    std::array<std::uint32_t, kMaxCodeLength + 1> count{};
    for (const std::uint8_t length : lengths)
        ++count[length];
    // Unused symbols have length 0; clearing their count keeps them from shifting the codes of
    // length 1.
    count[0] = 0;
    std::array<std::uint32_t, kMaxCodeLength + 1> next{};
    std::uint32_t code = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        // Lengths 2, 1, 3, 3 give first codes 0, 10 and 110 for lengths 1, 2 and 3, so the symbols
        // get 10, 0, 110 and 111.
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] != 0)
            codes[symbol] = next[lengths[symbol]]++;
    return codes;
}

} // namespace e32::deflate
