// The deflate codec on the real images made by the SDK tools: every deflate body decodes to its
// declared size and encodes back to the very same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "e32/byte_io.h"
#include "e32/deflate/deflate.h"
#include "e32/error.h"
#include "support/corpus.h"
#include "support/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using quarnel::test::corpusDir;
using quarnel::test::readBytes;

// A decompressed image whose header still says deflate.
const std::string kMislabelled = "eka2l1/nokiaDefaltedTemp.seg";

// The corpus's deflate images with a V header, by their MANIFEST names.
std::vector<std::string> deflateImages()
{
    // Keeps the manifest entries that say deflate with header format 2. The names are later joined
    // to corpusDir().
    std::vector<std::string> names;
    for (const quarnel::test::CorpusEntry& entry : quarnel::test::corpusEntries())
        if (entry.compression == "deflate" && entry.headerFormat == 2)
            names.push_back(entry.file);
    return names;
}

struct Body {
    Bytes compressed;
    std::size_t uncompressedSize = 0;
};

// The compressed stream runs from the code offset to the end of the file, and its decoded size is
// taken from the field at 0x7C.
Body bodyOf(const Bytes& file)
{
    const std::uint32_t codeOffset = e32::readU32(file, 0x64);
    EXPECT_LE(codeOffset, file.size());
    return {Bytes(file.begin() + codeOffset, file.end()), e32::readU32(file, 0x7C)};
}

class DeflateCorpus : public testing::Test {
protected:
    // Every test here reads corpus files, so each one is skipped or failed up front when the
    // corpus is absent.
    void SetUp() override { SKIP_OR_FAIL_WITHOUT_CORPUS(); }
};

TEST_F(DeflateCorpus, EveryImageDecodesAndEncodesBackByteForByte)
{
    const std::vector<std::string> names = deflateImages();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(names.empty());
    std::size_t identical = 0, checked = 0;
    for (const std::string& name : names) {
        // Checked on its own in MislabelledUncompressedImageIsRefused, because its body is not a
        // deflate stream.
        if (name == kMislabelled)
            continue;
        SCOPED_TRACE(name);
        ++checked;
        const Bytes file = readBytes(corpusDir() / name);
        ASSERT_GE(file.size(), 0x9Cu);
        const Body body = bodyOf(file);
        e32::DeflateDecoded decoded;
        // A decode error is recorded and the loop moves on, so one bad image does not hide the
        // results for the others.
        try {
            decoded = e32::deflateDecode(body.compressed, body.uncompressedSize);
        } catch (const e32::FormatError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // The stream must end exactly at the end of the file. Bytes left after the end symbol
        // would mean the body was not parsed as written.
        EXPECT_EQ(decoded.consumed, body.compressed.size()) << "the stream does not end at the end of the file";
        const Bytes encoded = e32::deflateEncode(decoded.data);
        if (encoded == body.compressed)
            ++identical;
        else
            ADD_FAILURE() << "encodes to " << encoded.size() << " bytes, not the original " << body.compressed.size();
    }
    std::cout << "[ deflate  ] " << identical << " of " << checked << " deflate images re-encode byte-identical\n";
    RecordProperty("byte_identical", std::to_string(identical));
    RecordProperty("images", std::to_string(checked));
    // The counts are printed and recorded first. The test passes only if every checked image
    // re-encodes identically.
    EXPECT_EQ(identical, checked);
}

TEST_F(DeflateCorpus, MislabelledUncompressedImageIsRefused)
{
    const Bytes file = readBytes(corpusDir() / kMislabelled);
    ASSERT_GE(file.size(), 0x9Cu) << kMislabelled << " is missing from the corpus";
    const Body body = bodyOf(file);
    // The header still says deflate, so the uncompressed body is read as a deflate stream, and it
    // must be refused.
    EXPECT_THROW(e32::deflateDecode(body.compressed, body.uncompressedSize), e32::FormatError);
}

} // namespace
