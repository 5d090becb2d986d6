/*
 * Runs the image operations on the fixture in every compression form, for an EXE and a DLL. A heap
 * change must alter only the heap words and the header CRC and warn where it cannot help. Bad
 * sizes and invalid images must be refused. A compression change must round-trip between every
 * pair of forms into identical output. The dump must report faults as text rather than by
 * throwing, and damaged compressed bodies must be refused with their reason. Byte comparisons use
 * half-open [start, end) offset ranges with changedOnlyWithin.
 */
#include "fixture.h"

#include "e32/byte_io.h"
#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/image.h"
#include "e32/operations.h"

#include <gtest/gtest.h>

#include <functional>

namespace e32 {
namespace {

using test::Fixture;
using test::ImageKind;

// Every compression form the operations are tested in and converted between.
constexpr Compression kForms[] = {Compression::None, Compression::Deflate, Compression::BytePair};

// The header CRC, and the field an operation is about.
constexpr std::pair<std::size_t, std::size_t> kCrcField{0x14, 0x18};
// The compression word, the only field besides the CRC that a compression change may touch in the
// header.
constexpr std::pair<std::size_t, std::size_t> kCompressionField{0x1C, 0x20};
// Heap minimum at 0x38 and maximum at 0x3C.
constexpr std::pair<std::size_t, std::size_t> kHeapFields{0x38, 0x40};

bool onlyHeapAndCrcChanged(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after)
{
    return test::changedOnlyWithin(before, after, {kHeapFields, kCrcField});
}

// Every form must keep its body untouched by a heap change, including the compressed forms, which
// are not re-encoded.
TEST(ChangeHeapSizes, ChangesOnlyTheHeapFieldsAndTheCrcInEveryForm)
{
    for (ImageKind kind : {ImageKind::Exe, ImageKind::Dll}) {
        for (Compression form : kForms) {
            SCOPED_TRACE(testing::Message()
                         << "form " << static_cast<int>(form) << ", DLL " << (kind == ImageKind::Dll));
            const std::vector<std::uint8_t> original = Fixture(kind).bytes(form);
            const Rewritten result = changeHeapSizes(original, 100000, 4000000);
            EXPECT_TRUE(onlyHeapAndCrcChanged(original, result.file));
            EXPECT_EQ(readU32(result.file, 0x38), 100000u);
            EXPECT_EQ(readU32(result.file, 0x3C), 4000000u);
            // A DLL gets exactly one warning, and an EXE none.
            EXPECT_EQ(result.warnings.size(), kind == ImageKind::Dll ? 1u : 0u); // a DLL's heap is its process's
            EXPECT_NO_THROW(readImage(result.file));                             // the CRC is right again
        }
    }
}

TEST(ChangeHeapSizes, CopiesTheBodyAsFound)
{
    // The body is never rewritten, not even to tidy what a warning points at.
    Fixture fixture;
    std::vector<std::uint8_t> original = fixture.bytes();
    // In an uncompressed image the extra byte is just more body. The heap change must copy it
    // through and not trim it.
    original.push_back(0xAB); // uncompressed: the extra byte is just part of the body
    const Rewritten result = changeHeapSizes(original, 4096, 4096);
    EXPECT_TRUE(onlyHeapAndCrcChanged(original, result.file));
}

TEST(ChangeHeapSizes, RefusesBadSizes)
{
    const std::vector<std::uint8_t> original = Fixture().bytes();
    struct Case {
        std::uint32_t min, max;
        const char* message;
    };
    // 0x80000000 (2147483648) is refused in either field. A minimum above the maximum is refused
    // with both values in the message.
    const Case cases[] = {
        {4000000, 100000, "maximum heap size (100000) is smaller than the minimum heap size (4000000)"},
        {0x80000000u, 0x80000000u, "minimum heap size 2147483648 is too large"},
        {0, 0x80000000u, "maximum heap size 2147483648 is too large"},
    };
    for (const Case& c : cases) {
        try {
            changeHeapSizes(original, c.min, c.max);
            ADD_FAILURE() << "accepted " << c.min << " " << c.max;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(ChangeHeapSizes, WarnsWhenTheChangeCannotHelp)
{
    const Fixture dll(ImageKind::Dll);
    // The first warning for a DLL must mention the DLL, since its heap setting does not apply.
    EXPECT_NE(changeHeapSizes(dll.bytes(), 4096, 8192).warnings.at(0).find("DLL"), std::string::npos);
    // A minimum of 0 on an EXE draws a warning that there is no heap.
    EXPECT_NE(changeHeapSizes(Fixture().bytes(), 0, 8192).warnings.at(0).find("no heap"), std::string::npos);
}

TEST(ChangeHeapSizes, RefusesAnInvalidImage)
{
    std::vector<std::uint8_t> file = Fixture().bytes();
    // This flips bit 7 of the lowest byte of the code size, changing it by 128, so the sections no
    // longer fit the layout and the image is refused before any write.
    file[0x30] ^= 0x80; // code size
    EXPECT_THROW(changeHeapSizes(file, 4096, 8192), FormatError);
}

TEST(ChangeCompression, UncompressedImageWrittenAgainIsIdentical)
{
    const std::vector<std::uint8_t> original = Fixture().bytes();
    // A None-to-None rewrite of a correct image must reproduce it byte for byte.
    EXPECT_EQ(changeCompression(original, Compression::None).file, original);
}

TEST(ChangeCompression, CorrectsTheBodySizeOfAnUncompressedImage)
{
    Fixture fixture;
    // A zero body size in an uncompressed image is corrected to the real length, kFileSize -
    // kCodeOffset, with one warning. The result then reads cleanly.
    fixture.header.uncompressedSize = 0;
    const Rewritten result = changeCompression(fixture.bytes(), Compression::None);
    EXPECT_EQ(readU32(result.file, 0x7C), Fixture::kFileSize - Fixture::kCodeOffset);
    EXPECT_EQ(result.warnings.size(), 1u);
    EXPECT_TRUE(readImage(result.file).warnings.empty());
}

TEST(DumpImage, ShowsFieldsAndVerdict)
{
    const Dump dump = dumpImage(Fixture().bytes());
    EXPECT_TRUE(dump.valid);
    for (const char* expected :
         {"0x1000007A (EXE)", "UID checksum:", "(ok)", "ARMv5", "foreground", "none (0x00000000)",
          "Heap maximum:", "1048576 (0x100000)", "ReadUserData", "EKA2 entry", "ELF imports", "Verdict: valid image."})
        EXPECT_NE(dump.text.find(expected), std::string::npos) << expected << "\n" << dump.text;
}

TEST(DumpImage, ReportsWhatIsWrongWithoutThrowing)
{
    std::vector<std::uint8_t> file = Fixture().bytes();
    // A byte inside the CRC-covered header is changed without updating the CRC.
    file[0x24] ^= 1; // breaks the header CRC
    const Dump bad = dumpImage(file);
    EXPECT_FALSE(bad.valid);
    // The dump shows the bad CRC next to the value it should have, and its verdict names the
    // reason.
    EXPECT_NE(bad.text.find("(bad, should be"), std::string::npos) << bad.text;
    EXPECT_NE(bad.text.find("Verdict: not valid: The header CRC is wrong"), std::string::npos) << bad.text;

    // Empty, 3 bytes, one short of the 0x9C-byte header, and the header alone with no body: each
    // must still give a dump with a not-valid verdict.
    for (std::size_t size : {0, 3, 0x9B, 0x9C}) {
        const Dump tiny = dumpImage(std::span(file).first(size));
        EXPECT_FALSE(tiny.valid);
        EXPECT_NE(tiny.text.find("Verdict: not valid"), std::string::npos);
    }
}

} // namespace
} // namespace e32

namespace e32 {
namespace {

using test::Fixture;

// Each call builds a fresh default fixture in the given form.
std::vector<std::uint8_t> fixtureIn(Compression form)
{
    return Fixture().bytes(form);
}

// The whole matrix is run here once; the tool's tests run one conversion each, and the corpus
// suite runs real images through every form.
TEST(ChangeCompression, EveryFormToEveryFormKeepsTheBodyAndTheHeader)
{
    const Fixture fixture;
    for (Compression from : kForms) {
        const std::vector<std::uint8_t> source = fixtureIn(from);
        // The source header goes up to kCodeOffset. It is compared with the header read back from
        // the result.
        const std::vector<std::uint8_t> sourceHeader(source.begin(), source.begin() + Fixture::kCodeOffset);
        for (Compression to : kForms) {
            SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(from) << " to " << static_cast<int>(to));
            const Rewritten result = changeCompression(source, to);
            const Image image = readImage(result.file);
            // Whatever the pair of forms, the decoded body must equal the fixture's uncompressed
            // body.
            EXPECT_EQ(image.body, fixture.body);
            // Only the compression word and the CRC may differ between the source and result
            // headers.
            EXPECT_TRUE(test::changedOnlyWithin(sourceHeader, image.headerBytes, {kCompressionField, kCrcField}));
            // The output depends only on the target form. Converting from any form must give the
            // same bytes as building the fixture directly in that form.
            EXPECT_EQ(result.file, fixtureIn(to)) << "the same output whatever the input form";
        }
    }
}

TEST(BodyChecks, CompressedBodiesThatAreWrong)
{
    struct Case {
        const char* name;
        Compression form;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // Rewrites the declared body size and recomputes the header CRC, so the only fault left is in
    // the body check.
    const auto setBodySize = [](std::vector<std::uint8_t>& file, std::uint32_t size) {
        writeU32(file, 0x7C, size);
        updateHeaderCrc(std::span<std::uint8_t>(file).first(Fixture::kCodeOffset));
    };
    const Case cases[] = {
        {"deflate cut short", Compression::Deflate, [](auto& f) { f.resize(f.size() - 4); }, "cannot be decoded"},
        {"bytepair cut short", Compression::BytePair, [](auto& f) { f.resize(f.size() - 4); }, "cannot be decoded"},
        {"deflate yielding more than declared", Compression::Deflate,
         [&](auto& f) { setBodySize(f, Fixture::kFileSize - Fixture::kCodeOffset - 4); }, "cannot be decoded"},
        {"bytepair yielding less than declared", Compression::BytePair,
         [&](auto& f) { setBodySize(f, Fixture::kFileSize - Fixture::kCodeOffset + 4); }, "cannot be decoded"},
        {"deflate declaring more than any stream of its length can hold", Compression::Deflate,
         [&](auto& f) { setBodySize(f, 0x00FFF000); }, "cannot hold"},
        {"uncompressed body labelled deflate", Compression::None,
         [](auto& f) {
             // A plain body labelled deflate, with a fresh CRC, must be recognised as uncompressed
             // data under a stale label.
             writeU32(f, 0x1C, 0x101F7AFC);
             updateHeaderCrc(std::span<std::uint8_t>(f).first(Fixture::kCodeOffset));
         },
         "probably an uncompressed image whose header still says deflate"},
    };
    // Every case must fail with a FormatError whose message contains the expected reason.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = fixtureIn(c.form);
        c.damage(file);
        try {
            readImage(file);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

TEST(BodyChecks, BytesAfterCompressedDataAreWarnedOfAndDropped)
{
    // For both compressed forms, bytes after the stream draw one warning and are dropped.
    // Rewriting in the same form then gives back the clean file.
    for (Compression form : {Compression::Deflate, Compression::BytePair}) {
        std::vector<std::uint8_t> file = fixtureIn(form);
        const std::vector<std::uint8_t> clean = file;
        file.insert(file.end(), {1, 2, 3});
        const Rewritten result = changeCompression(file, form);
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_NE(result.warnings[0].find("3 bytes follow the compressed data"), std::string::npos);
        EXPECT_EQ(result.file, clean);
    }
}

} // namespace
} // namespace e32
