// Whole blocks: header fields, page splitting, edge-sized parts and corrupt blocks.
#include "e32/byte_io.h"
#include "e32/bytepair/bytepair.h"
#include "e32/error.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace bytepair_test {
namespace {

// The header reads 0x21 = 33 bytes in all, a part of 0x23 = 35 bytes (eight "ABCD" and "XYZ"), one
// page stored in 0x15 = 21 bytes; 12 header bytes plus 21 make the 33.
TEST(BytePairBlock, EncodesPublishedExampleExactly)
{
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "ABCD";
    text += "XYZ";
    const Bytes part(text.begin(), text.end());
    const Bytes block = e32::bytePairEncodeBlock(part);
    EXPECT_EQ(hex(block), "21 00 00 00 23 00 00 00 01 00 15 00 "
                          "04 00 01 43 44 02 41 42 03 02 01 04 03 03 04 04 04 04 58 59 5a");
    // Decoding is told the part size; consumed must cover the whole block and nothing more.
    const auto decoded = e32::bytePairDecodeBlock(block, part.size());
    EXPECT_EQ(decoded.data, part);
    EXPECT_EQ(decoded.consumed, block.size());
}

struct EdgePart {
    const char* name;
    Bytes part;
    bool incompressible; // every page must be stored raw
};

// Holds 256 bytes with each value once, so no pair of bytes ever occurs twice.
Bytes everyByteValue()
{
    Bytes bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

class BytePairEdgePart : public testing::TestWithParam<EdgePart> {};

TEST_P(BytePairEdgePart, RoundTripsWithCorrectHeader)
{
    const EdgePart& c = GetParam();
    Bytes block = e32::bytePairEncodeBlock(c.part);
    // The page count is the part size rounded up to 4096: 4097 bytes need 2, 3 * 4096 + 100 need
    // 4, and an empty part needs none.
    const std::size_t pages = (c.part.size() + 4095) / 4096;
    // The ten header bytes and a two-byte size per page must be present before any of them is
    // read.
    ASSERT_GE(block.size(), 10 + 2 * pages);
    // The header is laid out as the total block size at 0, the part size at 4, the page count at
    // 8, then each page's stored size from 10.
    EXPECT_EQ(e32::readU32(block, 0), block.size());
    EXPECT_EQ(e32::readU32(block, 4), c.part.size());
    EXPECT_EQ(e32::readU16(block, 8), pages);
    std::size_t stored = 0;
    for (std::size_t k = 0; k < pages; ++k) {
        const std::size_t size = e32::readU16(block, 10 + 2 * k);
        // This is the plain size of page k; only the last page can be short, e.g. the second page
        // of 4097 bytes holds 1.
        const std::size_t plain = std::min<std::size_t>(4096, c.part.size() - k * 4096);
        // A page is never stored in more than one byte over its plain size, and rows marked
        // incompressible take exactly that.
        EXPECT_LE(size, plain + 1) << "page " << k;
        if (c.incompressible) {
            EXPECT_EQ(size, plain + 1) << "page " << k;
        }
        stored += size;
    }
    EXPECT_EQ(10 + 2 * pages + stored, block.size());

    // Bytes after the block belong to someone else and are left alone.
    const std::size_t blockSize = block.size();
    block.insert(block.end(), {0xEE, 0xEE, 0xEE});
    const auto decoded = e32::bytePairDecodeBlock(block, c.part.size());
    EXPECT_EQ(decoded.data, c.part);
    EXPECT_EQ(decoded.consumed, blockSize);
}

// Empty has no pages, so only its header is checked; the zero-filled rows are free of the exact
// plain-plus-one rule.
INSTANTIATE_TEST_SUITE_P(Table, BytePairEdgePart,
                         testing::Values(EdgePart{"Empty", {}, false}, EdgePart{"OneByte", {0x41}, true},
                                         EdgePart{"TwoBytes", {0x00, 0x00}, true},
                                         EdgePart{"ThreeBytes", {0x41, 0x41, 0x41}, true},
                                         EdgePart{"PageOfZeros", Bytes(4096, 0), false},
                                         EdgePart{"PageAndOneOfZeros", Bytes(4097, 0), false},
                                         EdgePart{"Random", randomBytes(3 * 4096 + 100, 42), true},
                                         EdgePart{"EveryByteValue", everyByteValue(), true}),
                         [](const testing::TestParamInfo<EdgePart>& param) { return std::string(param.param.name); });

TEST(BytePairBlock, ZerosCompressWell)
{
    // Here 4097 zeros (two pages) must come out under 100 bytes, against 4113 if both pages were
    // stored at plain size plus one with the 14 header bytes.
    EXPECT_LT(e32::bytePairEncodeBlock(Bytes(4097, 0)).size(), 100u);
}

// Two pages: 4096 zeros then "ABC".
Bytes twoPageBlock()
{
    // The part is built in an immediately called lambda: a first page of zeros, a second of three
    // letters.
    return e32::bytePairEncodeBlock([] {
        Bytes b(4096, 0);
        b.insert(b.end(), {'A', 'B', 'C'});
        return b;
    }());
}
// This is 4096 + 3; in twoPageBlock the page count is at 8, the first page size at 10, the second
// at 12, and the pages start at 14.
constexpr std::size_t kTwoPageSize = 4099;

// One page of 2048 escaped marker bytes: it decodes exactly, but is stored in 4101 bytes.
Bytes overlongPageBlock()
{
    // The page holds a count of 1, marker 0x00, token 0x01 for 02 03, then 2048 escaped markers 00
    // 00 that each decode to one 0x00, so 5 + 4096 = 4101 stored bytes.
    Bytes page{1, 0x00, 0x01, 0x02, 0x03};
    for (int i = 0; i < 2048; ++i)
        page.insert(page.end(), {0x00, 0x00});
    // Header: total size, part size 2048, one page, then that page's stored size.
    Bytes block(12 + page.size());
    // The total is 12 + 4101 = 4113, which fits the two low bytes written below; bytes 4 to 7 give
    // 0x0800 = 2048, little-endian.
    const auto total = static_cast<std::uint32_t>(block.size());
    const Bytes header{static_cast<std::uint8_t>(total),
                       static_cast<std::uint8_t>(total >> 8),
                       0,
                       0,
                       0x00,
                       0x08,
                       0,
                       0,
                       1,
                       0,
                       static_cast<std::uint8_t>(page.size()),
                       static_cast<std::uint8_t>(page.size() >> 8)};
    std::copy(header.begin(), header.end(), block.begin());
    std::copy(page.begin(), page.end(), block.begin() + 12);
    return block;
}

// Each row holds a corrupt block, the part size the decoder is told to expect, and text its error
// must contain.
struct CorruptBlock {
    const char* name;
    Bytes block;
    std::size_t expectedSize;
    const char* complaint;
};

// Overwrites bytes from `at` in a copy; at 8 this rewrites the page count, at 12 the second page's
// stored size.
Bytes edited(Bytes block, std::size_t at, std::initializer_list<std::uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
    return block;
}

Bytes truncated(Bytes block, std::size_t size)
{
    block.resize(size);
    return block;
}

class BytePairCorruptBlock : public testing::TestWithParam<CorruptBlock> {};

// Decoding must throw FormatError whose message begins with the common prefix (rfind at 0) and
// contains the row's complaint.
TEST_P(BytePairCorruptBlock, IsRefusedWithAReason)
{
    const CorruptBlock& c = GetParam();
    try {
        e32::bytePairDecodeBlock(c.block, c.expectedSize);
        FAIL() << "accepted";
    } catch (const e32::FormatError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("the bytepair-compressed data is corrupt: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.complaint), std::string::npos) << message;
    }
}

// In these rows, 9 bytes is short of the 10-byte header and 13 of the 14 with two size entries; 00
// 10 makes page 2 claim 0x1000 = 4096 bytes with 3 left; expecting 4100 bytes wants 4 in page 2.
INSTANTIATE_TEST_SUITE_P(
    Table, BytePairCorruptBlock,
    testing::Values(CorruptBlock{"Nothing", {}, 0, "the block header is cut short"},
                    CorruptBlock{"HeaderCutShort", truncated(twoPageBlock(), 9), kTwoPageSize,
                                 "the block header is cut short"},
                    CorruptBlock{"TooFewPages", edited(twoPageBlock(), 8, {1, 0}), kTwoPageSize,
                                 "has 1 pages where 4099 bytes need 2"},
                    CorruptBlock{"ExtraPage", edited(twoPageBlock(), 8, {3, 0}), kTwoPageSize,
                                 "has 3 pages where 4099 bytes need 2"},
                    CorruptBlock{"AbsurdExpectedSize", edited(e32::bytePairEncodeBlock({}), 8, {0, 0}), SIZE_MAX - 100,
                                 "has 0 pages where"},
                    CorruptBlock{"PagesForEmptyPart", edited(e32::bytePairEncodeBlock({}), 8, {1, 0}), 0,
                                 "has 1 pages where 0 bytes need 0"},
                    CorruptBlock{"SizeTableCutShort", truncated(twoPageBlock(), 13), kTwoPageSize,
                                 "the page size table is cut short"},
                    CorruptBlock{"EmptyPage", edited(twoPageBlock(), 12, {0, 0}), kTwoPageSize,
                                 "page 2 of 2 has a stored size of 0"},
                    CorruptBlock{"PagePastEnd", truncated(twoPageBlock(), twoPageBlock().size() - 1), kTwoPageSize,
                                 "page 2 of 2 runs past the end of the data"},
                    CorruptBlock{"PageSizeTooBig", edited(twoPageBlock(), 12, {0x00, 0x10}), kTwoPageSize,
                                 "page 2 of 2 runs past the end of the data"},
                    CorruptBlock{"PageStoredInMoreThan4097Bytes", overlongPageBlock(), 2048,
                                 "page 1 of 1 has a stored size of 4101 bytes, more than the 4097"},
                    CorruptBlock{"LastPageShorterThanExpected", twoPageBlock(), kTwoPageSize + 1,
                                 "page 2 of 2 holds 3 bytes where 4"},
                    CorruptBlock{"LastPageLongerThanExpected", twoPageBlock(), kTwoPageSize - 1,
                                 "page 2 of 2 holds 3 bytes where 2"}),
    [](const testing::TestParamInfo<CorruptBlock>& param) { return std::string(param.param.name); });

TEST(BytePairBlock, StoredSizeShorterThanPageIsRefused)
{
    // The first page is stored with tokens; claiming one byte less leaves its last code byte to
    // the next page, so neither decodes to its target.
    Bytes block = twoPageBlock();
    // This reads the first page's stored size at offset 10; more than 2 keeps a page left after
    // taking one byte off.
    const std::size_t first = e32::readU16(block, 10);
    ASSERT_GT(first, 2u);
    // Writes first - 1 back little-endian, the low byte at 10 and the high byte at 11.
    block[10] = static_cast<std::uint8_t>(first - 1);
    block[11] = static_cast<std::uint8_t>((first - 1) >> 8);
    EXPECT_THROW(e32::bytePairDecodeBlock(block, kTwoPageSize), e32::FormatError);
}

} // namespace
} // namespace bytepair_test
