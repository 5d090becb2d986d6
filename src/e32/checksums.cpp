/*
 * Computes an image's two checksums. The UID checksum writes the three UIDs into 12 bytes, splits
 * them into even and odd positions and takes a CRC-16 of each half. The header CRC runs a
 * table-driven CRC-32 over the header in three pieces, so the stored CRC field always counts as
 * its fixed placeholder.
 */
#include "e32/checksums.h"

#include "e32/byte_io.h"
#include "e32/header_layout.h"

#include <array>

namespace e32 {

std::uint16_t crc16(std::span<const std::uint8_t> data)
{
    std::uint32_t crc = 0;
    for (std::uint8_t byte : data) {
        crc ^= static_cast<std::uint32_t>(byte) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        // The shifts let bits above bit 15 pile up; masking once per byte keeps crc at 16 bits so
        // the next XOR lands on bits 8 to 15.
        crc &= 0xFFFF;
    }
    return static_cast<std::uint16_t>(crc);
}

namespace {

// The header CRC is the only CRC-32 petran needs, over a few hundred bytes: a table of its own
// spares every run loading zlib for it.
constexpr std::array<std::uint32_t, 256> kCrc32Table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t value = 0; value < 256; ++value) {
        std::uint32_t crc = value;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[value] = crc;
    }
    return table;
}();

std::uint32_t continueCrc32(std::uint32_t crc, std::span<const std::uint8_t> data)
{
    for (const std::uint8_t byte : data)
        crc = kCrc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc;
}

} // namespace

std::uint32_t crc32NoInvert(std::span<const std::uint8_t> data)
{
    return continueCrc32(0, data);
}

std::uint32_t uidChecksum(std::uint32_t uid1, std::uint32_t uid2, std::uint32_t uid3)
{
    std::array<std::uint8_t, 12> uids{};
    writeU32(uids, 0, uid1);
    writeU32(uids, 4, uid2);
    writeU32(uids, 8, uid3);
    std::array<std::uint8_t, 6> even{};
    std::array<std::uint8_t, 6> odd{};
    for (std::size_t i = 0; i < 6; ++i) {
        even[i] = uids[2 * i];
        odd[i] = uids[2 * i + 1];
    }
    // The CRC of the odd-position bytes (1, 3, 5, 7, 9, 11) fills the upper 16 bits and the CRC of
    // the even-position bytes fills the lower 16.
    return (static_cast<std::uint32_t>(crc16(odd)) << 16) | crc16(even);
}

std::uint32_t headerCrc(std::span<const std::uint8_t> header)
{
    std::array<std::uint8_t, 4> placeholder{};
    writeU32(placeholder, 0, layout::kHeaderCrcPlaceholder);
    // Bytes before the CRC field, then the placeholder, then the bytes after the field: the result
    // never depends on what the field holds. The header must therefore reach past kHeaderCrc + 4.
    std::uint32_t crc = continueCrc32(0, header.first(layout::kHeaderCrc));
    crc = continueCrc32(crc, placeholder);
    return continueCrc32(crc, header.subspan(layout::kHeaderCrc + 4));
}

} // namespace e32
