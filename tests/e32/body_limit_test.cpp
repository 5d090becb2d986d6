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

} // namespace
} // namespace e32
