// The largest body the tool handles: the one whose uncompressed image still fits the file size
// limit. One byte more is refused before decoding, as unsupported, naming both sizes.
#include <gtest/gtest.h>

#include "e32/error.h"
#include "e32/image.h"
#include "e32/operations.h"
#include "fixture.h"
#include "large_image.h"

namespace e32 {
namespace {

TEST(BodyLimit, OneByteOverIsRefusedUpFrontAndTheLimitItselfIsDecoded)
{
    const auto limit = static_cast<std::uint32_t>(kMaxImageFileSize - test::Fixture::kCodeOffset);
    for (Compression form : {Compression::Deflate, Compression::BytePair}) {
        try {
            readImage(test::declaringImage(limit + 1, form));
            ADD_FAILURE() << "accepted";
        } catch (const UnsupportedError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("iUncompressedSize " + std::to_string(limit + 1)), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(kMaxImageFileSize)), std::string::npos) << message;
        }
        // At the limit the body is decoded, and this short stream is found corrupt.
        EXPECT_THROW(readImage(test::declaringImage(limit, form)), FormatError);
    }
}

// A stream that really decodes to a quarter of a gigabyte costs no more to refuse than one that only
// declares it; the same kind of stream within the limit decodes to a valid image.
TEST(BodyLimit, ARealDeflateBombIsRefusedBeforeDecoding)
{
    try {
        readImage(test::deflateBomb(268435299));
        ADD_FAILURE() << "accepted";
    } catch (const UnsupportedError& error) {
        EXPECT_NE(std::string(error.what()).find("too large for this tool"), std::string::npos) << error.what();
    }
    const Image small = readImage(test::deflateBomb(1u << 20));
    EXPECT_GT(small.body.size(), (1u << 20) - 258);
}

} // namespace
} // namespace e32
