// Every bytepair image of the corpus: both blocks decode to the sizes the header gives, end at the
// end of the file, and encode again to exactly the bytes the SDK tools wrote.
#include "e32/bytepair/bytepair.h"
#include "e32/error.h"
#include "support/corpus.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <iostream>
#include <span>

namespace bytepair_test {
namespace {

TEST(BytePairCorpus, BlocksDecodeAndEncodeByteIdentical)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    const auto images = bytePairImages();
    ASSERT_TRUE(images);
    ASSERT_FALSE(images->empty()) << "the manifest lists no bytepair images";

    std::size_t identical = 0;
    for (const BytePairImage& image : *images) {
        SCOPED_TRACE(image.name);
        const std::span<const std::uint8_t> file(image.file);
        ASSERT_GE(file.size(), image.codeOffset);
        ASSERT_GE(image.uncompressedSize, image.codeSize);
        // An image holds two blocks, the code of codeSize bytes and then the rest; the assert
        // above keeps this subtraction from wrapping.
        const std::size_t sizes[] = {image.codeSize, image.uncompressedSize - image.codeSize};
        // Blocks follow one another from codeOffset, each starting where the one before ended by
        // its consumed count.
        std::size_t at = image.codeOffset;
        bool same = true;
        for (const std::size_t size : sizes) {
            e32::BytePairDecoded decoded;
            try {
                decoded = e32::bytePairDecodeBlock(file.subspan(at), size);
            } catch (const e32::Error& error) {
                ADD_FAILURE() << error.what();
                same = false;
                // After a failed block there is no known start for the next, so the rest of the
                // image is left.
                break;
            }
            EXPECT_EQ(decoded.data.size(), size);
            // These are the block's bytes exactly as the file holds them, to compare with a fresh
            // encoding.
            const Bytes original(file.begin() + static_cast<std::ptrdiff_t>(at),
                                 file.begin() + static_cast<std::ptrdiff_t>(at + decoded.consumed));
            const Bytes again = e32::bytePairEncodeBlock(decoded.data);
            if (again != original) {
                ADD_FAILURE() << "re-encoding a block of " << size << " bytes differs from the file";
                same = false;
            }
            at += decoded.consumed;
        }
        // Nothing may follow the second block.
        EXPECT_EQ(at, file.size()) << "the blocks do not end at the end of the file";
        // An image counts only when both blocks re-encode to the file's bytes and end at its end.
        if (same && at == file.size())
            ++identical;
    }
    std::cout << "[ bytepair ] " << identical << " of " << images->size()
              << " corpus images decoded and re-encoded byte-identical\n";
    // The count also goes into the test report as a property.
    RecordProperty("ByteIdentical", static_cast<int>(identical));
    EXPECT_EQ(identical, images->size());
}

TEST(BytePairCorpus, RealCodeCompressesAndRoundTrips)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    const auto body = uncompressedBody("elf2e32_next/libcrypto-2.4.5.sym.dll");
    ASSERT_TRUE(body) << "elf2e32_next/libcrypto-2.4.5.sym.dll is missing from the corpus";
    // The DLL's code and its remaining bytes are each encoded as one block, must shrink, and must
    // decode back to themselves.
    for (const Bytes* part : {&body->code, &body->rest}) {
        const Bytes block = e32::bytePairEncodeBlock(*part);
        EXPECT_LT(block.size(), part->size());
        const auto decoded = e32::bytePairDecodeBlock(block, part->size());
        EXPECT_EQ(decoded.data, *part);
        EXPECT_EQ(decoded.consumed, block.size());
    }
}

} // namespace
} // namespace bytepair_test
