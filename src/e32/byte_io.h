/*
 * Each helper touches exactly its width of bytes from `offset`, lowest byte first; the signed
 * forms reuse the unsigned ones through a two's-complement cast, so writeI32 of -2 stores FE FF FF
 * FF.
 */
#pragma once
// Little-endian reads and writes at byte offsets. Callers check the range first; these helpers
// only assemble the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

namespace e32 {

inline std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // Both bytes promote to int before the shift, so the value fits; bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // Each byte is widened to 32 bits before shifting, so a shift by 24 cannot overflow an int.
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::int32_t readI32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::int32_t>(readU32(bytes, offset));
}

inline void writeU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void writeU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void writeI32(std::span<std::uint8_t> bytes, std::size_t offset, std::int32_t value)
{
    writeU32(bytes, offset, static_cast<std::uint32_t>(value));
}

} // namespace e32
