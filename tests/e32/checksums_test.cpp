/*
 * Pins the checksum functions to fixed vectors: the CRC check values for the digit string
 * "123456789" and for empty input, UID checksums for made-up and real UID triples, and the rule
 * that headerCrc leaves out the bytes of its own CRC field.
 */
#include "e32/checksums.h"

#include <gtest/gtest.h>

#include <string_view>

namespace e32 {
namespace {

std::span<const std::uint8_t> ascii(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Checksums, CheckValuesOfBothCrcs)
{
    EXPECT_EQ(crc16(ascii("123456789")), 0x31C3);
    EXPECT_EQ(crc32NoInvert(ascii("123456789")), 0x2DFD2D88u);
    // Both CRCs give 0 for empty input.
    EXPECT_EQ(crc16({}), 0);
    EXPECT_EQ(crc32NoInvert({}), 0u);
}

TEST(Checksums, UidChecksumVectors)
{
    struct Case {
        std::uint32_t uid1, uid2, uid3, expected;
    };
    const Case cases[] = {
        {0x10000079, 0, 0, 0x045A0D7E},
        {0x1000007A, 0, 0, 0x045AC39E},
        // Real images (UIDs and stored checksums of two SDK-built files).
        {0x1000007A, 0x100039CE, 0xE46732C3, 0x46FA8D26},
        {0x1000007A, 0x100039CE, 0x2001E5AE, 0x5382FC30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uidChecksum(c.uid1, c.uid2, c.uid3), c.expected) << std::hex << c.uid3;
}

TEST(Checksums, HeaderCrcIgnoresWhatTheCrcFieldHolds)
{
    std::vector<std::uint8_t> header(0x9C, 0x5A);
    const std::uint32_t crc = headerCrc(header);
    // Flipping bits at 0x14 and 0x17, the first and last bytes of the CRC field, leaves the result
    // unchanged, so those bytes do not feed the CRC.
    header[0x14] ^= 0xFF;
    header[0x17] ^= 0x01;
    EXPECT_EQ(headerCrc(header), crc);
    header[0x9B] ^= 0x01; // the last header byte counts
    EXPECT_NE(headerCrc(header), crc);
}

} // namespace
} // namespace e32
