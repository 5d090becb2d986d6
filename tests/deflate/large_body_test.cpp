// Bodies with more tokens than the encoder keeps between its passes: the second parse must give
// the same stream the kept tokens would, so the round trip holds and the size is as counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "e32/deflate/deflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes lowEntropy(std::size_t size, std::uint32_t seed, unsigned mask)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random() & mask);
    return bytes;
}

TEST(DeflateLargeBody, BeyondTheKeptTokensRoundTrips)
{
    // Mostly literals (over a million tokens), and mostly short matches.
    for (const unsigned mask : {0xFFu, 0x03u}) {
        const Bytes body = lowEntropy(1536 * 1024, mask, mask);
        const Bytes encoded = e32::deflateEncode(body);
        EXPECT_EQ(e32::deflateDecode(encoded, body.size()).data, body) << "mask " << mask;
    }
}

TEST(DeflateLargeBody, AppendsAfterWhatIsThere)
{
    const Bytes body = lowEntropy(4096, 7, 0x0F);
    Bytes out{1, 2, 3};
    e32::deflateEncodeInto(out, body);
    const Bytes alone = e32::deflateEncode(body);
    ASSERT_EQ(out.size(), alone.size() + 3);
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), out.begin() + 3));
}

} // namespace
