#pragma once
// Numbers typed on the command line. Users type heap sizes in bytes, usually in decimal; 0x marks
// hexadecimal. A leading zero is just a zero: "0100" is one hundred, never octal.
#include <cstdint>
#include <optional>
#include <string_view>

namespace petran {

// The largest value an image's signed 32-bit size fields can hold.
inline constexpr std::uint32_t kMaxFieldValue = 0x7FFFFFFF;

// UIDs, the secure ID and the vendor ID use all 32 bits.
inline constexpr std::uint32_t kMaxIdValue = 0xFFFFFFFF;

// Decimal digits, or 0x/0X followed by hexadecimal digits, at most `max`. Anything else (signs,
// blanks, suffixes, an empty text, a bare "0x") gives nothing.
std::optional<std::uint32_t> parseFieldValue(std::string_view text, std::uint32_t max = kMaxFieldValue);

} // namespace petran
