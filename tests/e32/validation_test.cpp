// One small broken image per rule, each refused with its own message.
#include "fixture.h"

#include "e32/byte_io.h"
#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/image.h"
#include "e32/operations.h"
#include "e32/validation.h"

#include <gtest/gtest.h>

#include <functional>

namespace e32 {
namespace {

using test::Fixture;

// One broken image for the parameterised test below. Each entry sets exactly one of change or
// damage: a field change lets the fixture compute its checksums over the broken value, while raw
// damage edits the finished bytes.
struct RuleCase {
    // Becomes the gtest parameter name through the generator at INSTANTIATE_TEST_SUITE_P, so it
    // must be unique and use only letters, digits and underscores.
    const char* name;
    std::function<void(Fixture&)> change;                   // fields, before checksums are made
    std::function<void(std::vector<std::uint8_t>&)> damage; // raw bytes, after
    const char* message;                                    // part of the expected error
};

// Rewrites the header CRC after a raw change, so that only the intended rule fails.
void reseal(std::vector<std::uint8_t>& file)
{
    // Takes the u32 at 0x64 as the header length and recomputes the CRC over only that many
    // leading bytes, so the file must be at least that long.
    updateHeaderCrc(std::span<std::uint8_t>(file).first(readU32(file, 0x64)));
}

// Grouped roughly by rule. Each message is matched as a substring of the error text, so it need
// only be the distinctive part of the expected message.
const RuleCase kRuleCases[] = {
    // signature and length
    {"TooShort", nullptr, [](auto& f) { f.resize(0x90); }, "too small"},
    {"NoSignature", [](Fixture& x) { x.header.signature = 0x434F5046; }, nullptr, "\"EPOC\" signature"},
    // header format
    {"UnknownHeaderFormat", [](Fixture& x) { x.header.flags = 0x1300002A; }, nullptr, "unknown header format 3"},
    {"OldFormatWithoutOldLayout", [](Fixture& x) { x.header.flags = 0x1100002A; }, nullptr, "damaged or not an E32"},
    // header size
    {"HeaderSizeBelowMinimum", [](Fixture& x) { x.header.codeOffset = 0x98; }, nullptr, "outside the allowed range"},
    {"HeaderSizeAboveMaximum", [](Fixture& x) { x.header.codeOffset = 0x20A0; }, nullptr, "outside the allowed range"},
    {"HeaderLargerThanFile", [](Fixture& x) { x.header.codeOffset = 0x1000; }, nullptr, "larger than the file"},
    // checksums
    {"UidChecksum", nullptr,
     [](auto& f) {
         // A one-bit flip at 0x0C, with the header CRC recomputed afterwards, leaves the UID
         // checksum as the only mismatch. Without reseal, the header CRC check could report the
         // fault instead.
         f[0x0C] ^= 1;
         reseal(f);
     },
     "UID checksum is wrong"},
    {"HeaderCrc", nullptr, [](auto& f) { f[0x24] ^= 1; }, "header CRC is wrong"},
    {"HeaderCrcCoversExportArea", nullptr, [](auto& f) { f[0x9B] = 1; }, "header CRC is wrong"},
    // module version
    {"ModuleVersionHighBit", [](Fixture& x) { x.header.moduleVersion = 0x80000000; }, nullptr, "module version"},
    {"ModuleVersionMinor", [](Fixture& x) { x.header.moduleVersion = 0x00018001; }, nullptr, "module version"},
    // compression method
    {"CompressionUnknown", [](Fixture& x) { x.header.compressionType = 0x101F7AFD; }, nullptr,
     "compression method (0x101F7AFD) is unknown"},
    // uncompressed size
    {"UncompressedSizeOverflows",
     [](Fixture& x) {
         // A compression type the reader accepts is set here, unlike the 0x101F7AFD case above, so
         // that reading goes on to the uncompressed-size checks.
         x.header.compressionType = 0x101F7AFC;
         // A size so close to 2^32 that the reader reports an overflow rather than the loader's
         // limit.
         x.header.uncompressedSize = 0xFFFFFF80;
     },
     nullptr, "overflows"},
    {"UncompressedSizeTooLarge",
     [](Fixture& x) {
         x.header.compressionType = 0x101F7AFC;
         // Small enough not to overflow, but above the limit, so this case reaches the other
         // message.
         x.header.uncompressedSize = 0x0FFFFFF0;
     },
     nullptr, "larger than the loader allows"},
    // EXE or DLL
    {"Uid1Unknown", [](Fixture& x) { x.header.uid1 = 0x10000078; }, nullptr, "neither the DLL UID"},
    {"Uid1DisagreesWithFlags", [](Fixture& x) { x.header.uid1 = 0x10000079; }, nullptr,
     "UID1 says DLL but the flags say EXE"},
    // CPU conventions
    {"ArmWithEka1EntryPoint", [](Fixture& x) { x.header.flags = 0x1200000A; }, nullptr, "entry-point type"},
    {"ArmWithOldAbi", [](Fixture& x) { x.header.flags = 0x12000022; }, nullptr, "ARM EABI"},
    // Only the three ARM identifiers load on a phone; the SDK's translator refuses the rest too.
    {"CpuNone", [](Fixture& x) { x.header.cpuIdentifier = 0x0000; }, nullptr, "CPU 0x0 (unknown), which no phone"},
    {"CpuX86", [](Fixture& x) { x.header.cpuIdentifier = 0x1000; }, nullptr, "CPU 0x1000 (x86), which no phone"},
    {"CpuAfterArmV6", [](Fixture& x) { x.header.cpuIdentifier = 0x2003; }, nullptr, "CPU 0x2003 (unknown)"},
    {"Cpu2004", [](Fixture& x) { x.header.cpuIdentifier = 0x2004; }, nullptr, "CPU 0x2004 (unknown)"},
    {"CpuArmLookalike", [](Fixture& x) { x.header.cpuIdentifier = 0x2011; }, nullptr, "CPU 0x2011 (unknown)"},
    {"Cpu3000", [](Fixture& x) { x.header.cpuIdentifier = 0x3000; }, nullptr, "CPU 0x3000 (unknown)"},
    {"CpuMCore", [](Fixture& x) { x.header.cpuIdentifier = 0x4000; }, nullptr, "CPU 0x4000 (M*Core)"},
    {"Cpu6000", [](Fixture& x) { x.header.cpuIdentifier = 0x6000; }, nullptr, "CPU 0x6000 (unknown)"},
    {"ImportFormatUnknown", [](Fixture& x) { x.header.flags = 0x3200002A; }, nullptr, "import format"},
    // heap, stack and bss
    {"HeapMinNegative", [](Fixture& x) { x.header.heapSizeMin = -4096; }, nullptr, "minimum heap size"},
    {"HeapMaxBelowMin", [](Fixture& x) { x.header.heapSizeMax = 0x800; }, nullptr, "smaller than the minimum"},
    {"StackNegative", [](Fixture& x) { x.header.stackSize = -1; }, nullptr, "stack size"},
    {"BssNegative", [](Fixture& x) { x.header.bssSize = -1; }, nullptr, "iBssSize"},
    // entry point and load addresses
    {"EntryPointTooCloseToCodeEnd", [](Fixture& x) { x.header.entryPoint = 0x34; }, nullptr,
     "entry point (0x34) is not inside"},
    {"EntryPointOverflowing", [](Fixture& x) { x.header.entryPoint = 0xFFFFFFF8; }, nullptr, "is not inside the code"},
    {"EntryPointUnaligned", [](Fixture& x) { x.header.entryPoint = 2; }, nullptr, "not a multiple of 4"},
    {"CodeBaseUnaligned", [](Fixture& x) { x.header.codeBase = 0x8002; }, nullptr, "iCodeBase"},
    {"DataBaseUnaligned", [](Fixture& x) { x.header.dataBase = 0x400001; }, nullptr, "iDataBase"},
    // imported DLL count
    {"DllCountNegative", [](Fixture& x) { x.header.dllRefTableCount = -1; }, nullptr, "is negative"},
    {"ImportsWithoutSection", [](Fixture& x) { x.header.importOffset = 0; }, nullptr, "has no import section"},
    // code part
    {"CodePastImage",
     [](Fixture& x) {
         // A code size far larger than the whole fixture file.
         x.header.codeSize = 0x1000;
         x.header.textSize = 0x40;
     },
     nullptr, "does not fit inside the image"},
    // data section
    {"DataSizeWithoutSection", [](Fixture& x) { x.header.dataOffset = 0; }, nullptr, "no data section"},
    {"DataInsideCode", [](Fixture& x) { x.header.dataOffset = 0xD8; }, nullptr, "starts inside the header or the code"},
    {"DataPastImage", [](Fixture& x) { x.header.dataSize = 0x100; }, nullptr, "runs past the end"},
    {"DataNegative", [](Fixture& x) { x.header.dataSize = -8; }, nullptr, "iDataSize -8"},
    {"DataUnaligned", [](Fixture& x) { x.header.dataOffset = 0xDE; }, nullptr,
     "data section (at 0xDE) is not 4-byte aligned"},
    {"DataAndBssTooLarge", [](Fixture& x) { x.header.bssSize = 0x7FFF0000; }, nullptr, "are too large"},
    // export directory
    {"ExportCountTooLarge", [](Fixture& x) { x.header.exportDirCount = 65536; }, nullptr, "outside 0 to 65535"},
    {"ExportDirectoryPastCode", [](Fixture& x) { x.header.exportDirOffset = 0xD8; }, nullptr, "not inside the code"},
    {"ExportOrdinalZeroBeforeCode",
     [](Fixture& x) {
         x.header.exportDirOffset = 0x9C;
         // OR-ed into the fixture's flags rather than replacing them, so the flag-based rules
         // checked earlier still pass.
         x.header.flags |= 0x400;
     },
     nullptr, "not inside the code"},
    {"ExportDirectoryUnaligned", [](Fixture& x) { x.header.exportDirOffset = 0xCE; }, nullptr,
     "export directory (at 0xCE) is not 4-byte aligned"},
    // text size
    {"TextLargerThanCode", [](Fixture& x) { x.header.textSize = 0x44; }, nullptr, "iTextSize 68"},
    {"TextNegative", [](Fixture& x) { x.header.textSize = -4; }, nullptr, "iTextSize -4"},
    // section starts
    {"ImportsInsideCode", [](Fixture& x) { x.header.importOffset = 0xC0; }, nullptr,
     "import section (at 0xC0) starts inside"},
    {"CodeRelocsPastImage", [](Fixture& x) { x.header.codeRelocOffset = 0x124; }, nullptr,
     "code relocation section (at 0x124) starts past the end"},
    {"DataRelocsUnaligned", [](Fixture& x) { x.header.dataRelocOffset = 0x116; }, nullptr,
     "data relocation section (at 0x116) is not 4-byte aligned"},
    // exception descriptor
    {"ExceptionDescriptorPastCode", [](Fixture& x) { x.header.exceptionDescriptor = 0x41; }, nullptr,
     "exception descriptor"},
    // export description
    {"HeaderSizeDisagreesWithExportDescription", [](Fixture& x) { x.header.exportDescSize = 2; }, nullptr,
     "does not match the export description size"},
    {"ExportDescriptionTypeUnknown", [](Fixture& x) { x.header.exportDescType = 0xFF; }, nullptr,
     "export description type (255) is unknown"},
    {"FullBitmapOfWrongSize", [](Fixture& x) { x.header.exportDescType = 1; }, nullptr,
     "export bitmap has 0 bytes; 2 exports need 1"},
    {"SparseBitmapOfWrongSize",
     [](Fixture& x) {
         // Sparse type: the index byte 0x01 announces one listed byte after it. That makes a
         // 1-byte description one byte short; the complete form is {0x01, 0x03} in
         // ValidExportDescriptionsOfEachType.
         x.header.exportDescType = 2;
         x.header.exportDescSize = 1;
         x.header.exportDescArea = {0x01};
     },
     nullptr, "so it should have 2"},
    {"SparseBitmapWithoutIndex", [](Fixture& x) { x.header.exportDescType = 2; }, nullptr,
     "too short for its own index"},

    // relocation sections
    {"RelocSizeUnaligned", [](Fixture& x) { x.pokeU32(Fixture::kCodeRelocOffset, 10); }, nullptr,
     "size (10) that is not a multiple of 4"},
    {"RelocSectionPastImage", [](Fixture& x) { x.pokeU32(Fixture::kDataRelocOffset, 16); }, nullptr,
     "data relocation section (at 0x114) runs past the end"},
    {"RelocPageUnaligned", [](Fixture& x) { x.pokeU32(Fixture::kCodeRelocOffset + 8, 0x800); }, nullptr,
     "page offset 0x800"},
    {"RelocBlockTooSmall", [](Fixture& x) { x.pokeU32(Fixture::kCodeRelocOffset + 12, 4); }, nullptr,
     "block of invalid size (4)"},
    {"RelocBlockPastSection", [](Fixture& x) { x.pokeU32(Fixture::kCodeRelocOffset + 12, 16); }, nullptr,
     "block of invalid size (16)"},
    {"RelocBlockHeaderCut",
     [](Fixture& x) {
         // The section header is 8 bytes (size, then count at +4). Blocks start at +8, with the
         // page offset at +8 and the block size at +12. A 12-byte section whose first block is
         // only its 8-byte header leaves 4 bytes, too few for a second block header.
         x.pokeU32(Fixture::kCodeRelocOffset, 12);
         x.pokeU32(Fixture::kCodeRelocOffset + 12, 8);
     },
     nullptr, "ends inside a block header"},
    {"RelocTypeUnknown", [](Fixture& x) { x.pokeU16(Fixture::kCodeRelocOffset + 16, 0x4030); }, nullptr,
     "unknown type 4"},
    {"RelocTargetPastCode", [](Fixture& x) { x.pokeU16(Fixture::kCodeRelocOffset + 16, 0x103C + 4); }, nullptr,
     "relocates offset 0x40"},
    {"RelocTargetPastData", [](Fixture& x) { x.pokeU16(Fixture::kDataRelocOffset + 16, 0x2008); }, nullptr,
     "outside the section it applies to (8 bytes)"},
    {"RelocTargetUnaligned", [](Fixture& x) { x.pokeU16(Fixture::kCodeRelocOffset + 16, 0x1032); }, nullptr,
     "0x32, which is not 4-byte aligned"},
    {"RelocCountWrong", [](Fixture& x) { x.pokeU32(Fixture::kCodeRelocOffset + 4, 3); }, nullptr,
     "declares 3 relocations but holds 2"},
    // import section
    {"ImportSizeTooSmall", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset, 3); }, nullptr, "size (3)"},
    {"ImportSizePastImage", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset, 0x100); }, nullptr, "size (256)"},
    {"ImportBlocksPastSection",
     [](Fixture& x) {
         // One block with an empty name and no imports fills the section; a second one cannot fit.
         x.pokeU32(Fixture::kImportOffset, 16);
         // The import section starts with its size. The first block follows at +4 with its name
         // offset and import count. Name offset 12 points at the zero word written at +12, which
         // is an empty name.
         x.pokeU32(Fixture::kImportOffset + 4, 12);
         // Zero imports keep the block at 8 bytes, so the 16-byte section ends right after the
         // empty name.
         x.pokeU32(Fixture::kImportOffset + 8, 0);
         x.pokeU32(Fixture::kImportOffset + 12, 0);
         // Two DLLs make the reader look for a second block that the section has no room for.
         x.header.dllRefTableCount = 2;
     },
     nullptr, "too short for its 2 import blocks"},
    {"ImportNameOutside", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset + 4, 28); }, nullptr,
     "name does not lie inside"},
    {"ImportNameUnterminated",
     [](Fixture& x) {
         // Fills the 12 bytes from +16 up to +28 with non-zero words. That is where
         // ImportNameOutside already puts the section's end, so the name has no terminating zero
         // inside the section.
         for (std::uint32_t at = Fixture::kImportOffset + 16; at < Fixture::kImportOffset + 28; at += 4)
             x.pokeU32(at, 0x41414141);
     },
     nullptr, "name does not lie inside"},
    {"ImportCountNegative", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset + 8, 0xFFFFFFFF); }, nullptr,
     "invalid number of imports (-1)"},
    {"ImportCountHuge", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset + 8, 1u << 29); }, nullptr,
     "invalid number of imports"},
    {"ImportListPastSection", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset + 8, 5); }, nullptr,
     "lists more imports than the section holds"},
    {"ImportTargetPastCode", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset + 12, 0x3D); }, nullptr,
     "code offset 0x3D"},
    {"ImportTargetUnaligned", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset + 12, 0x22); }, nullptr,
     "code offset 0x22"},
    {"PeImportTableTooLarge",
     [](Fixture& x) {
         x.header.flags = 0x0200002A; // PE-derived imports: the address table follows the text
         // The text now ends at 0x3C. With the two imports set below, the address table that
         // follows the text does not fit inside the code.
         x.header.textSize = 0x3C;
         x.pokeU32(Fixture::kImportOffset + 8, 2);
         x.pokeU32(Fixture::kImportOffset + 16, 7);
     },
     nullptr, "import address table (2 entries) does not fit"},
    {"PeTextUnaligned",
     [](Fixture& x) {
         x.header.flags = 0x0200002A;
         // Under the PE-derived layout the text size must be a multiple of 4; 0x3E leaves 2 bytes
         // over.
         x.header.textSize = 0x3E;
     },
     nullptr, "text size (62) is not a multiple of 4"},
};

// Runs once per entry of kRuleCases. It has no state of its own, since each run builds a fresh
// Fixture.
class ValidationRule : public testing::TestWithParam<RuleCase> {};

// Order matters: field changes are applied, then the bytes are produced, then the raw damage is
// done, and only then is the image read. Reading must throw an Error whose text contains the
// case's message.
TEST_P(ValidationRule, RefusedWithItsMessage)
{
    const RuleCase& rule = GetParam();
    Fixture fixture;
    // Applied before bytes(), so the fixture's checksums are computed over the changed fields.
    if (rule.change)
        rule.change(fixture);
    std::vector<std::uint8_t> file = fixture.bytes();
    if (rule.damage)
        rule.damage(file);
    try {
        readImage(file);
        // Reached only if readImage returns. An exception that is not an Error escapes the catch,
        // and gtest reports it as a failure.
        FAIL() << "accepted";
    } catch (const Error& error) {
        // On a mismatch the full error text is printed, which shows which rule fired instead.
        EXPECT_NE(std::string(error.what()).find(rule.message), std::string::npos) << error.what();
    }
}

// Names each instance by its name field, giving test names such as
// EachRule/ValidationRule.RefusedWithItsMessage/TooShort.
INSTANTIATE_TEST_SUITE_P(EachRule, ValidationRule, testing::ValuesIn(kRuleCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The baseline for every rule case: if the unchanged fixture were refused or warned about, the
// rule cases could fail for the wrong reason.
TEST(Validation, FixtureIsValidWithoutWarnings)
{
    const Image image = readImage(Fixture().bytes());
    // gtest evaluates the streamed message only when the expectation fails, so front() is called
    // only on a non-empty list.
    EXPECT_TRUE(image.warnings.empty()) << image.warnings.front();
    // The body is everything after the header: the file size minus the code offset.
    EXPECT_EQ(image.body.size(), Fixture::kFileSize - Fixture::kCodeOffset);
}

// The three ARM identifiers a phone loads; the refused ones are rules above.
TEST(Validation, ArmCpusAccepted)
{
    // The accepted identifiers, complementing the refused ones in kRuleCases.
    for (const std::uint16_t id : {std::uint16_t{0x2000}, std::uint16_t{0x2001}, std::uint16_t{0x2002}}) {
        Fixture fixture;
        fixture.header.cpuIdentifier = id;
        // std::hex prints the failing identifier in hexadecimal, matching how the table writes
        // them.
        EXPECT_NO_THROW(readImage(fixture.bytes())) << std::hex << id;
    }
}

// Each description needs a larger header. Everything after the header is moved along, so only the
// description differs from the fixture.
TEST(Validation, ValidExportDescriptionsOfEachType)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        std::vector<std::uint8_t> description;
    };
    // Two exports: a full bitmap of one byte, or a sparse one (index byte, then the listed bytes).
    const Case cases[] = {
        {"full bitmap", 1, {0x03}},
        {"sparse bitmap", 2, {0x01, 0x03}},
        {"sparse bitmap listing nothing", 2, {0x00}},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        ImageHeader& h = fixture.header;
        h.exportDescType = c.type;
        h.exportDescSize = static_cast<std::uint16_t>(c.description.size());
        // The description area starts at 0x9B, three bytes past 0x98. The sum adds those 3 bytes
        // and 3 more, then rounds down to a multiple of 4. A 1-byte description gives (1+6)&~3 =
        // 4, so 0x9C; a 2-byte one gives 8, so 0xA0.
        h.codeOffset = static_cast<std::uint32_t>(0x98 + ((c.description.size() + 3 + 3) & ~std::size_t{3}));
        h.exportDescArea = c.description;
        // Pads the area with zeros up to the code. For the 2-byte case that is 0xA0 - 0x9B = 5
        // bytes.
        h.exportDescArea.resize(h.codeOffset - 0x9B, 0);
        // A larger header moves the body along; keep the offsets pointing at the same things.
        const std::uint32_t shift = h.codeOffset - Fixture::kCodeOffset;
        // Every file offset in the header is shifted by the same amount.
        for (std::uint32_t* offset :
             {&h.dataOffset, &h.importOffset, &h.codeRelocOffset, &h.dataRelocOffset, &h.exportDirOffset})
            *offset += shift;
        // The case name tells which description type was refused.
        EXPECT_NO_THROW(readImage(fixture.bytes())) << c.name;
    }
}

TEST(Validation, PreSymbian9ImageIsNotTakenForASymbian9One)
{
    const std::vector<std::uint8_t> file = test::eka1Image();
    // Reads the whole image and also only its first 0x7C bytes. Even cut short, it must be
    // recognised as pre-Symbian-9 rather than refused as some other damage.
    for (std::size_t size : {file.size(), std::size_t{0x7C}}) {
        try {
            // first(size) needs size to be no larger than the file.
            readImage(std::span(file).first(size));
            FAIL() << "accepted";
        } catch (const UnsupportedError& error) {
            // Only UnsupportedError is caught. Any other Error escapes and fails the test, so a
            // generic format error does not count.
            EXPECT_NE(std::string(error.what()).find("pre-Symbian-9 (EKA1) image"), std::string::npos);
        }
    }
}

TEST(Validation, OversizedFileRefusedBeforeParsing)
{
    std::vector<std::uint8_t> file = Fixture().bytes();
    // One byte over kMaxImageFileSize. The fixture's valid bytes come first, followed by zero
    // padding.
    file.resize(kMaxImageFileSize + 1);
    EXPECT_THROW(readImage(file), FormatError);
}

// Each case breaks something the reader only warns about. Reading must succeed and report exactly
// that one warning.
TEST(Validation, WarningsDoNotStopTheImage)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> change;
        const char* warning;
    };
    const Case cases[] = {
        {"wrong body size in an uncompressed file", [](Fixture& x) { x.header.uncompressedSize = 4; },
         "iUncompressedSize (4) is not the body size"},
        {"import section running into the code relocations", [](Fixture& x) { x.pokeU32(Fixture::kImportOffset, 32); },
         "code relocation section (at 0x100) overlaps the import section"},
        {"export pointing nowhere", [](Fixture& x) { x.pokeU32(Fixture::kCodeOffset + 0x30, 0x100); },
         "1 export entries point neither"},
        {"absent export not holding the entry point",
         [](Fixture& x) {
             // A full bitmap for the fixture's two exports, where one byte is the right size.
             // FullBitmapOfWrongSize shows that 0 bytes is refused.
             x.header.exportDescType = 1;
             x.header.exportDescSize = 1;
             x.header.exportDescArea = {0x01}; // ordinal 2 absent, but its slot holds an address
         },
         "1 exports marked absent"},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        // Field changes only, so the checksums stay right and no rule case fires.
        c.change(fixture);
        const Image image = readImage(fixture.bytes());
        // ASSERT rather than EXPECT, so warnings[0] is read only when exactly one warning exists.
        ASSERT_EQ(image.warnings.size(), 1u) << c.name;
        EXPECT_NE(image.warnings[0].find(c.warning), std::string::npos) << image.warnings[0];
    }
}

} // namespace
} // namespace e32
