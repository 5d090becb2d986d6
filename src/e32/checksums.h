#pragma once
// The two checksums of an image: the UID checksum (two CRC-16s over the UID bytes) and the header
// CRC (a CRC-32 of the whole header). There is no checksum of the body.
#include <cstdint>
#include <span>

namespace e32 {

// CRC-16 with polynomial 0x1021, initial value 0, MSB first, no final XOR.
std::uint16_t crc16(std::span<const std::uint8_t> data);

// Reflected CRC-32 (the zlib polynomial) with initial value 0 and no final XOR.
std::uint32_t crc32NoInvert(std::span<const std::uint8_t> data);

// iUidChecksum for the three UIDs.
std::uint32_t uidChecksum(std::uint32_t uid1, std::uint32_t uid2, std::uint32_t uid3);

// iHeaderCrc of `header` (all iCodeOffset bytes), computed with the CRC field standing in as its
// fixed placeholder value whatever it holds now. `header` must be at least 0x18 bytes.
std::uint32_t headerCrc(std::span<const std::uint8_t> header);

} // namespace e32
