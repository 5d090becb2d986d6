// Real images through the codecs: SDK output is reproduced byte for byte, and every conversion
// keeps the body and touches only the compression field and the header CRC.
#include "corpus.h"
#include "fixture.h"

#include "e32/byte_io.h"
#include "e32/bytepair/bytepair.h"
#include "e32/checksums.h"
#include "e32/deflate/deflate.h"
#include "e32/error.h"
#include "e32/image.h"
#include "e32/operations.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace e32 {
namespace {

using test::CorpusEntry;
using test::readFile;

// Maps the manifest's compression name to the enum. Any other name gives nullopt, and the tests
// skip such entries.
std::optional<Compression> methodOf(const CorpusEntry& entry)
{
    if (entry.compression == "deflate")
        return Compression::Deflate;
    if (entry.compression == "bytepair")
        return Compression::BytePair;
    if (entry.compression == "none")
        return Compression::None;
    return std::nullopt;
}

// The uncompressed image made without the library's image code: header fields patched by hand,
// the body straight from the codecs.
std::vector<std::uint8_t> uncompressedByHand(std::span<const std::uint8_t> file, Compression method)
{
    // bodySize covers the code and the rest together, so the second bytepair block decodes to
    // bodySize - codeSize bytes.
    const std::uint32_t codeOffset = readU32(file, 0x64);
    const std::uint32_t codeSize = readU32(file, 0x30);
    const std::uint32_t bodySize = readU32(file, 0x7C);
    const auto stream = file.subspan(codeOffset);
    std::vector<std::uint8_t> body;
    if (method == Compression::Deflate) {
        body = deflateDecode(stream, bodySize).data;
    } else {
        const BytePairDecoded code = bytePairDecodeBlock(stream, codeSize);
        // The second block starts where the first block's stream ended. If the code block used 700
        // bytes, the rest block is read from byte 700 of the stream.
        const BytePairDecoded rest = bytePairDecodeBlock(stream.subspan(code.consumed), bodySize - codeSize);
        body = code.data;
        body.insert(body.end(), rest.data.begin(), rest.data.end());
    }
    // The header is every byte before the code offset, copied unchanged apart from the two fields
    // written next.
    std::vector<std::uint8_t> out(file.begin(), file.begin() + codeOffset);
    // The compression field is set to 0 before the CRC is taken, because the header CRC covers
    // this field. In the other order the stored CRC would not match the header.
    writeU32(out, 0x1C, 0);
    writeU32(out, 0x14, headerCrc(out));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(CompressionCorpus, DecompressThenCompressGivesBackTheSdkFile)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    // The counts are only printed. Each file that fails to reproduce has already been reported as
    // a failure.
    int reproduced = 0;
    int tried = 0;
    for (const CorpusEntry& entry : test::validVImages()) {
        const auto method = methodOf(entry);
        // Uncompressed images and unknown methods have nothing to reproduce.
        if (!method || *method == Compression::None)
            continue;
        ++tried;
        const std::vector<std::uint8_t> original = readFile(entry.path());
        try {
            const Rewritten plain = changeCompression(original, Compression::None);
            // Recompressing the uncompressed file with its original method must give back the
            // exact SDK bytes, header included.
            const Rewritten again = changeCompression(plain.file, *method);
            if (again.file == original)
                ++reproduced;
            else
                ADD_FAILURE() << entry.file << ": recompressed file differs from the original (" << again.file.size()
                              << " bytes against " << original.size() << ")";
        } catch (const Error& error) {
            ADD_FAILURE() << entry.file << ": " << error.what();
        }
    }
    std::cout << reproduced << " of " << tried << " SDK-compressed images reproduced byte for byte\n";
}

TEST(CompressionCorpus, UncompressedImageAgreesWithIndependentPaths)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    for (const CorpusEntry& entry : test::validVImages()) {
        const auto method = methodOf(entry);
        if (!method || *method == Compression::None)
            continue;
        const std::vector<std::uint8_t> original = readFile(entry.path());
        try {
            const std::vector<std::uint8_t> plain = changeCompression(original, Compression::None).file;
            // The library's uncompressed file must match the one built by hand from the codecs
            // alone.
            EXPECT_EQ(plain, uncompressedByHand(original, *method)) << entry.file;
            // Through the other method and back to none.
            const Compression other = *method == Compression::Deflate ? Compression::BytePair : Compression::Deflate;
            const std::vector<std::uint8_t> converted = changeCompression(original, other).file;
            // Going through the other method and then to none must give the same uncompressed
            // file, so neither codec loses or adds body bytes.
            EXPECT_EQ(changeCompression(converted, Compression::None).file, plain) << entry.file;
        } catch (const Error& error) {
            ADD_FAILURE() << entry.file << ": " << error.what();
        }
    }
}

TEST(CompressionCorpus, ConversionsKeepTheBodyAndChangeOnlyTheMethodAndCrc)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    // None is included, so each image is also converted to its own form.
    constexpr std::array<Compression, 3> kForms = {Compression::None, Compression::Deflate, Compression::BytePair};
    for (const CorpusEntry& entry : test::validVImages()) {
        const std::vector<std::uint8_t> original = readFile(entry.path());
        try {
            const Image source = readImage(original);
            std::array<std::vector<std::uint8_t>, 3> converted;
            for (std::size_t i = 0; i < kForms.size(); ++i) {
                converted[i] = changeCompression(original, kForms[i]).file;
                const Image result = readImage(converted[i]);
                EXPECT_EQ(result.body, source.body) << entry.file << " form " << i;
                // Only the header CRC (0x14 to 0x17) and the compression field (0x1C to 0x1F) may
                // differ from the source header.
                for (std::size_t at : test::differingOffsets(source.headerBytes, result.headerBytes))
                    EXPECT_TRUE((at >= 0x1C && at < 0x20) || (at >= 0x14 && at < 0x18))
                        << entry.file << " form " << i << " header offset " << at;
            }
            // From each converted form to the next: the same file as converting the original.
            for (std::size_t i = 0; i < kForms.size(); ++i) {
                // Goes round the forms: none to deflate, deflate to bytepair and bytepair back to
                // none. Each step must equal converting the original straight to that form.
                const std::size_t next = (i + 1) % kForms.size();
                EXPECT_EQ(changeCompression(converted[i], kForms[next]).file, converted[next])
                    << entry.file << " form " << i << " to " << next;
            }
        } catch (const Error& error) {
            ADD_FAILURE() << entry.file << ": " << error.what();
        }
    }
}

} // namespace
} // namespace e32
