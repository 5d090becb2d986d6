// Pre-Symbian-9 (EKA1) images on small made-up ones: the rules they are checked by, the J layout
// of a deflated image, and what a rewrite keeps of the fields the old header has and a V header
// does not (the data checksum of the original format, a wrong code checksum, the old J flag).
#include "fixture.h"

#include "e32/byte_io.h"
#include "e32/error.h"
#include "e32/operations.h"

#include <gtest/gtest.h>

#include <functional>

namespace e32 {
namespace {

using test::eka1Image;
using test::Eka1Kind;

// The compression word these tests write at 0x1C to mark a body as deflated, and expect there
// after a deflating rewrite.
constexpr std::uint32_t kDeflate = 0x101F7AFC;

// Sets only the compression and heap parts of an ImageChanges, and std::nullopt leaves that part
// as found. It returns just the bytes, so any warnings from rewriteImage are dropped.
std::vector<std::uint8_t> rewrite(std::span<const std::uint8_t> file, std::optional<Compression> form,
                                  std::optional<HeapSizes> heap = std::nullopt)
{
    ImageChanges changes;
    changes.compression = form;
    changes.header.heap = heap;
    return rewriteImage(file, changes).file;
}

// Gives a valid deflated J image to damage. By default it is the J EXE built by eka1Image.
std::vector<std::uint8_t> deflated(Eka1Kind kind = Eka1Kind::JExe)
{
    return rewrite(eka1Image(kind), Compression::Deflate);
}

// Returns the error text, or "(accepted)" when op does not throw. A missing refusal then fails the
// search for the expected message instead of passing.
std::string refusal(std::span<const std::uint8_t> file, const std::function<void(std::span<const std::uint8_t>)>& op)
{
    try {
        op(file);
    } catch (const Error& error) {
        return error.what();
    }
    return "(accepted)";
}

// One way to damage a valid EKA1 image, with the reason both operations and the dump must give for
// refusing it.
struct BrokenCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    // True only where the image is well formed but uses something the reader does not handle:
    // here, bytepair or an unknown compression word.
    bool unsupported; // else not valid
    const char* message;
};

// Takes the image by value and returns the changed copy, so each case works on its own fresh
// eka1Image().
std::vector<std::uint8_t> withU32(std::vector<std::uint8_t> file, std::size_t at, std::uint32_t value)
{
    writeU32(file, at, value);
    return file;
}

// Each case changes one thing in a valid EKA1 image. Both operations must refuse it with the
// case's message, and the dump must say not valid, report unsupported exactly as the case says and
// carry the same message.
TEST(Eka1Rules, BrokenImagesAreRefusedWithTheirReason)
{
    const BrokenCase cases[] = {
        {"UidChecksum", [] { return withU32(eka1Image(), 0x0C, 0x12345678); }, false, "UID checksum is wrong"},
        {"DllFlagOnAnExe", [] { return withU32(eka1Image(), 0x2C, 0x01000003); }, false, "UID1 says EXE"},
        {"HeapMaxBelowMin", [] { return withU32(eka1Image(), 0x3C, 0x800); }, false, "smaller than the minimum"},
        {"CodePastTheEnd", [] { return withU32(eka1Image(), 0x30, 0x1000); }, false, "does not fit inside the image"},
        {"TextLargerThanCode", [] { return withU32(eka1Image(), 0x60, 36); }, false, "text size"},
        {"ExportsOutsideTheCode", [] { return withU32(eka1Image(), 0x5C, 3); }, false, "not inside the code"},
        {"ImportsPastTheEnd", [] { return withU32(eka1Image(), 0x6C, 0x7C + 32); }, false, "past the end"},
        {"Bytepair", [] { return withU32(eka1Image(), 0x1C, 0x102822AA); }, true, "bytepair"},
        {"UnknownCompression", [] { return withU32(eka1Image(), 0x1C, 0x1234); }, true, "is unknown"},
        {"DeflateWithoutItsSizeWord",
         [] {
             // The word at 0x1C now claims deflate, but the file is cut back to 0x7C, the end of
             // the J header. That leaves no room for the body-size word a deflated J image keeps
             // at 0x7C.
             std::vector<std::uint8_t> file = withU32(eka1Image(), 0x1C, kDeflate);
             file.resize(0x7C);
             return file;
         },
         false, "too short to hold the body size"},
        // The size word of a deflated J image is the first code word here: far too large.
        {"DeclaredSizeTooLarge", [] { return withU32(eka1Image(), 0x1C, kDeflate); }, false,
         "larger than the loader allows"},
        {"DeflateStreamCorrupt",
         [] {
             // Dropping the last 6 bytes of a real deflated stream leaves it unable to finish
             // decoding.
             std::vector<std::uint8_t> file = deflated();
             file.resize(file.size() - 6);
             return file;
         },
         false, "cannot be decoded"},
        {"DeflatedBodyShorterThanDeclared", [] { return withU32(deflated(), 0x7C, 64); }, false,
         "cannot be decoded"},
        // The CPU word is what tells an old header from a damaged V one: without it, not EKA1.
        {"UnknownCpu", [] { return withU32(eka1Image(), 0x14, 0); }, false, "layout does not match"},
    };
    for (const BrokenCase& c : cases) {
        // Failures inside the loop are tagged with the case name.
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = c.make();
        for (auto op : {+[](std::span<const std::uint8_t> f) { changeHeapSizes(f, 8192, 1 << 21); },
                        +[](std::span<const std::uint8_t> f) { changeCompression(f, Compression::None); }})
            EXPECT_NE(refusal(file, op).find(c.message), std::string::npos) << refusal(file, op);
        const Dump dump = dumpImage(file);
        EXPECT_FALSE(dump.valid);
        EXPECT_EQ(dump.unsupported, c.unsupported);
        // The dump must give the same reason the operations give, not just a verdict.
        EXPECT_NE(dump.text.find(c.message), std::string::npos) << dump.text;
    }
}

// All four kinds must dump valid with no "Warning", both as built and after a rewrite that asks
// for no change.
TEST(Eka1Rules, EveryKindIsValidWithoutWarnings)
{
    for (Eka1Kind kind : {Eka1Kind::OriginalExe, Eka1Kind::OriginalDll, Eka1Kind::JExe, Eka1Kind::JDll}) {
        // A rewrite with no compression and no heap change must give an image that still reads as
        // valid and clean.
        for (const std::vector<std::uint8_t>& file : {eka1Image(kind), rewrite(eka1Image(kind), std::nullopt)}) {
            const Dump dump = dumpImage(file);
            EXPECT_TRUE(dump.valid) << dump.text;
            EXPECT_EQ(dump.text.find("Warning"), std::string::npos) << dump.text;
        }
    }
}

// Deflating an EKA1 image must follow the J layout exactly and decompress back to the original
// bytes.
TEST(Eka1Deflate, WritesTheJLayoutAndReadsItBack)
{
    const std::vector<std::uint8_t> original = eka1Image(Eka1Kind::JDll);
    const std::vector<std::uint8_t> compressed = rewrite(original, Compression::Deflate);
    // The header stays 0x7C bytes as it was but for the compression word; the body's length
    // follows at 0x7C, and the stream at 0x80.
    ASSERT_GT(compressed.size(), 0x80u);
    EXPECT_EQ(readU32(compressed, 0x1C), kDeflate);
    // The code offset keeps its uncompressed value 0x7C, even though the body-size word now sits
    // there.
    EXPECT_EQ(readU32(compressed, 0x64), 0x7Cu);
    // The size word holds the length of the uncompressed body, meaning everything after the
    // 0x7C-byte header.
    EXPECT_EQ(readU32(compressed, 0x7C), original.size() - 0x7C);
    EXPECT_EQ(readU32(compressed, 0x14), 0x2000u); // the CPU, never a CRC
    // Within the header, only the four bytes of the compression word may differ.
    EXPECT_EQ(test::differingOffsets(std::span(original).first(0x7C), std::span(compressed).first(0x7C)),
              (std::vector<std::size_t>{0x1C, 0x1D, 0x1E, 0x1F}));
    // Decompressing must give back the original byte for byte.
    EXPECT_EQ(rewrite(compressed, Compression::None), original);
    // A heap change keeps the stored body: no recompression.
    const std::vector<std::uint8_t> heap = rewrite(compressed, std::nullopt, HeapSizes{8192, 1 << 22});
    // Unlike a V image, only the heap bytes 0x38 to 0x40 may change, because the old header has no
    // CRC to update.
    EXPECT_TRUE(test::changedOnlyWithin(compressed, heap, {{0x38, 0x40}}));
}

// Three stray bytes after a valid stream must give exactly one warning naming them. Decompressing
// drops them and gives back the image deflated() started from.
TEST(Eka1Deflate, BytesAfterTheStreamAreAWarningAndDroppedByDecompression)
{
    std::vector<std::uint8_t> compressed = deflated();
    compressed.insert(compressed.end(), {1, 2, 3});
    const Rewritten result = changeCompression(compressed, Compression::None);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("3 bytes follow the compressed data"), std::string::npos);
    // This compares against eka1Image() with no argument, which must be the same kind that
    // deflated() uses by default.
    EXPECT_EQ(result.file, eka1Image());
}

// The original format has no compression word at all, and a J header can say deflate but never
// bytepair. Each refusal must come as a RequestError naming the reason.
TEST(Eka1Compression, RefusedWhereTheFormatHasNone)
{
    struct Case {
        Eka1Kind kind;
        Compression form;
        const char* message;
    };
    const Case cases[] = {
        {Eka1Kind::OriginalExe, Compression::Deflate, "no compression field"},
        {Eka1Kind::OriginalDll, Compression::BytePair, "no compression field"},
        {Eka1Kind::JExe, Compression::BytePair, "Bytepair compression came with Symbian 9"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = eka1Image(c.kind);
        try {
            changeCompression(file, c.form);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const RequestError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // Stored uncompressed is what an original-format image already is.
    const std::vector<std::uint8_t> original = eka1Image(Eka1Kind::OriginalExe);
    // Asking for no compression on an original-format image is a no-op that returns the same
    // bytes.
    EXPECT_EQ(rewrite(original, Compression::None), original);
}

TEST(Eka1Rewrite, KeepsTheWordsOnlyTheOldHeaderHas)
{
    // Format 0 keeps a data checksum at 0x1C, where J has its compression word; a wrong code
    // checksum is kept as found (with a warning); a zero format nibble with the old J flag is J.
    const std::vector<std::uint8_t> dataChecksum = withU32(eka1Image(Eka1Kind::OriginalExe), 0x1C, 0x0BADF00D);
    // A code checksum that does not match must be kept, not recomputed.
    const std::vector<std::uint8_t> wrongCodeSum = withU32(eka1Image(), 0x18, 0x11111111);
    // The flags word written at 0x2C has a zero format nibble but the old J flag set.
    const std::vector<std::uint8_t> oldJFlag = withU32(eka1Image(), 0x2C, 0x0000000A);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        std::optional<Compression> form;
        // The image the result must equal outside the heap fields. For deflated inputs this is the
        // form they were made from, since every case ends uncompressed.
        const std::vector<std::uint8_t>& uncompressed;
    };
    const Case cases[] = {
        {"DataChecksum", dataChecksum, std::nullopt, dataChecksum},
        {"DataChecksumStoredUncompressed", dataChecksum, Compression::None, dataChecksum},
        {"WrongCodeChecksum", wrongCodeSum, std::nullopt, wrongCodeSum},
        {"WrongCodeChecksumDeflatedAndBack", rewrite(wrongCodeSum, Compression::Deflate), Compression::None,
         wrongCodeSum},
        {"OldJFlagDeflatedAndBack", rewrite(oldJFlag, Compression::Deflate), Compression::None, oldJFlag},
    };
    for (const Case& c : cases) {
        // Each case also changes the heap, so the comparison checks that only 0x38 to 0x40 moved
        // while the odd words came through.
        const std::vector<std::uint8_t> result = rewrite(c.file, c.form, HeapSizes{8192, 1 << 22});
        EXPECT_TRUE(test::changedOnlyWithin(c.uncompressed, result, {{0x38, 0x40}})) << c.name;
        EXPECT_EQ(readU32(result, 0x38), 8192u) << c.name;
    }
    // Keeping a wrong code checksum is only allowed together with a warning in the dump.
    EXPECT_NE(dumpImage(wrongCodeSum).text.find("Warning: The code checksum"), std::string::npos);
}

TEST(Eka1Dump, ShowsTheOldFieldsAndNoSecurity)
{
    struct Case {
        Eka1Kind kind;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {Eka1Kind::OriginalExe, {"Header format:             original (0)", "Data checksum:             0x00000000"}},
        {Eka1Kind::JDll, {"Header format:             J (1)", "Compression:               none (0x00000000)"}},
    };
    for (const Case& c : cases) {
        const Dump dump = dumpImage(eka1Image(c.kind), DumpSections{true, true, false, false, true, false});
        EXPECT_TRUE(dump.valid) << dump.text;
        for (const char* line : c.shown)
            EXPECT_NE(dump.text.find(line), std::string::npos) << line << "\n" << dump.text;
        // Lines both kinds must show: CPU, priority, a code checksum marked ok, an export ordinal
        // and the absence of security fields.
        for (const char* line : {"CPU:                       0x2000 (ARM)", "Process priority:          350",
                                 "Code checksum:             0x", "(ok)", "Ordinal 2:                 0x00000010",
                                 "Security: none"})
            EXPECT_NE(dump.text.find(line), std::string::npos) << line << "\n" << dump.text;
        // Fields that only a V header has must not appear for an EKA1 image.
        for (const char* absent : {"Secure ID", "Header CRC", "Module version", "Capabilities"})
            EXPECT_EQ(dump.text.find(absent), std::string::npos) << absent << "\n" << dump.text;
    }
}

} // namespace
} // namespace e32
