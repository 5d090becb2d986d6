#pragma once
// The two alphabets of the deflate method and how lengths and distances map onto them.
//
// Lengths (3…258) and distances (1…4096) share one scheme, applied to v = length − 3 or
// v = distance − 1: with e the number of halvings that bring v below 8, the code is 4·e + (v >> e)
// and the low e bits of v follow the symbol as extra bits. So codes 0…7 stand for themselves and
// every further group of four codes doubles the range and adds one extra bit.
#include <array>
#include <cstdint>

namespace e32::deflate {

inline constexpr int kLiteralCount = 256;
inline constexpr int kLengthCodeCount = 28;
inline constexpr int kEndOfStream = kLiteralCount + kLengthCodeCount; // 284
inline constexpr int kLiteralLengthSymbols = kEndOfStream + 1;        // 285
inline constexpr int kDistanceSymbols = 44;
inline constexpr int kCodeLengthCount = kLiteralLengthSymbols + kDistanceSymbols; // 329

inline constexpr int kMaxCodeLength = 27;
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 258;
inline constexpr int kWindowSize = 4096;

// A value v of the shared scheme split into its code and extra bits.
struct SchemeCode {
    std::uint8_t code;
    std::uint8_t extraBitCount;
    std::uint16_t extraBits;
};

constexpr SchemeCode schemeEncode(unsigned v)
{
    unsigned e = 0;
    while ((v >> e) >= 8)
        ++e;
    return {static_cast<std::uint8_t>(4 * e + (v >> e)), static_cast<std::uint8_t>(e),
            static_cast<std::uint16_t>(v & ((1u << e) - 1))};
}

// Inverse of schemeEncode: the smallest v of a code and how many extra bits are added to it.
struct SchemeBase {
    std::uint16_t base;
    std::uint8_t extraBitCount;
};

constexpr SchemeBase schemeBase(unsigned code)
{
    if (code < 8)
        return {static_cast<std::uint16_t>(code), 0};
    const unsigned e = (code >> 2) - 1;
    return {static_cast<std::uint16_t>((4 + (code & 3)) << e), static_cast<std::uint8_t>(e)};
}

// Decoding tables indexed by code: lengths carry the +3, distances the +1.
inline constexpr std::array<SchemeBase, kLengthCodeCount> kLengthBases = [] {
    std::array<SchemeBase, kLengthCodeCount> t{};
    for (unsigned c = 0; c < t.size(); ++c) {
        t[c] = schemeBase(c);
        t[c].base = static_cast<std::uint16_t>(t[c].base + kMinMatch);
    }
    return t;
}();

inline constexpr std::array<SchemeBase, kDistanceSymbols> kDistanceBases = [] {
    std::array<SchemeBase, kDistanceSymbols> t{};
    for (unsigned c = 0; c < t.size(); ++c) {
        t[c] = schemeBase(c);
        t[c].base = static_cast<std::uint16_t>(t[c].base + 1);
    }
    return t;
}();

} // namespace e32::deflate
