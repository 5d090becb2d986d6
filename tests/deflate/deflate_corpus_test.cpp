// The deflate codec on the real images made by the SDK tools: every deflate body decodes to its
// declared size and encodes back to the very same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e32/deflate/deflate.h"
#include "e32/error.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kCorpus = QUARNEL_CORPUS_DIR;

// A decompressed image whose header still says deflate.
const std::string kMislabelled = "eka2l1/nokiaDefaltedTemp.seg";

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32At(const Bytes& b, std::size_t offset) {
    return b[offset] | (std::uint32_t{b[offset + 1]} << 8) | (std::uint32_t{b[offset + 2]} << 16) |
           (std::uint32_t{b[offset + 3]} << 24);
}

// The corpus's deflate images with a V header, by their MANIFEST names.
std::vector<std::string> deflateImages() {
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    std::vector<std::string> names;
    std::string line;
    std::getline(manifest, line); // column titles
    while (std::getline(manifest, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            columns.push_back(field);
        if (columns.size() > 11 && columns[10] == "deflate" && columns[11] == "2")
            names.push_back(columns[0]);
    }
    return names;
}

struct Body {
    Bytes compressed;
    std::size_t uncompressedSize = 0;
};

Body bodyOf(const Bytes& file) {
    const std::uint32_t codeOffset = u32At(file, 0x64);
    EXPECT_LE(codeOffset, file.size());
    return {Bytes(file.begin() + codeOffset, file.end()), u32At(file, 0x7C)};
}

class DeflateCorpus : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kCorpus / "MANIFEST.tsv"))
            GTEST_SKIP() << "no image corpus at " << kCorpus << " (QUARNEL_CORPUS_DIR)";
    }
};

TEST_F(DeflateCorpus, EveryImageDecodesAndEncodesBackByteForByte) {
    const std::vector<std::string> names = deflateImages();
    ASSERT_FALSE(names.empty());
    std::size_t identical = 0, checked = 0;
    for (const std::string& name : names) {
        if (name == kMislabelled)
            continue;
        SCOPED_TRACE(name);
        ++checked;
        const Bytes file = readFile(kCorpus / name);
        ASSERT_GE(file.size(), 0x9Cu);
        const Body body = bodyOf(file);
        e32::DeflateDecoded decoded;
        try {
            decoded = e32::deflateDecode(body.compressed, body.uncompressedSize);
        } catch (const e32::FormatError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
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
    EXPECT_EQ(identical, checked);
}

TEST_F(DeflateCorpus, MislabelledUncompressedImageIsRefused) {
    const Bytes file = readFile(kCorpus / kMislabelled);
    ASSERT_GE(file.size(), 0x9Cu) << kMislabelled << " is missing from the corpus";
    const Body body = bodyOf(file);
    EXPECT_THROW(e32::deflateDecode(body.compressed, body.uncompressedSize), e32::FormatError);
}

} // namespace
