#include "e32/checksums.h"

#include "e32/byte_io.h"
#include "e32/header_layout.h"

#include <array>
#include <zlib.h>

namespace e32 {

std::uint16_t crc16(std::span<const std::uint8_t> data)
{
    std::uint32_t crc = 0;
    for (std::uint8_t byte : data) {
        crc ^= static_cast<std::uint32_t>(byte) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        crc &= 0xFFFF;
    }
    return static_cast<std::uint16_t>(crc);
}

namespace {

// zlib inverts the value on the way in and out; this format wants neither, so undo both.
std::uint32_t continueCrc32(std::uint32_t crc, std::span<const std::uint8_t> data)
{
    if (data.empty())
        return crc; // zlib answers a null buffer with its initial value instead
    uLong state = ::crc32(crc ^ 0xFFFFFFFFu, data.data(), static_cast<uInt>(data.size()));
    return static_cast<std::uint32_t>(state) ^ 0xFFFFFFFFu;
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
    return (static_cast<std::uint32_t>(crc16(odd)) << 16) | crc16(even);
}

std::uint32_t headerCrc(std::span<const std::uint8_t> header)
{
    std::array<std::uint8_t, 4> placeholder{};
    writeU32(placeholder, 0, layout::kHeaderCrcPlaceholder);
    std::uint32_t crc = continueCrc32(0, header.first(layout::kHeaderCrc));
    crc = continueCrc32(crc, placeholder);
    return continueCrc32(crc, header.subspan(layout::kHeaderCrc + 4));
}

} // namespace e32
