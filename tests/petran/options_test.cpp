// Every image option of petran, run in-process on small made-up images (an EXE and a DLL, each
// with and without the debuggable and SMP-safe flags): what each accepted value changes, byte for
// byte, and how each refused value is answered. The expected changes are those the SDK's translator
// makes on existing images, apart from the differences petran keeps on purpose: the image keeps its
// compression unless one is named, and the debuggable and SMP-safe flags stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "../e32/fixture.h"
#include "e32/byte_io.h"
#include "e32/checksums.h"
#include "e32/header_builder.h"
#include "in_process.h"
#include "petran/run.h"
#include "test_support.h"

namespace petran::test {
namespace {

using e32::test::Fixture;
using e32::test::ImageKind;

// 0x800 | 0x4000 is 0x4800. No row's clearFlags includes these bits, so the two variants that
// carry them check that every option leaves them set.
constexpr std::uint32_t kKeptFlags = 0x800 | 0x4000; // debuggable, SMP safe

// The images every case runs on.
struct Variant {
    std::string name;
    ImageKind kind;
    // ORed into the fixture's flags before any row's setup runs.
    std::uint32_t extraFlags;
};
const std::vector<Variant> kVariants = {{"Exe", ImageKind::Exe, 0},
                                        {"Dll", ImageKind::Dll, 0},
                                        {"ExeDebuggableSmpSafe", ImageKind::Exe, kKeptFlags},
                                        {"DllDebuggableSmpSafe", ImageKind::Dll, kKeptFlags}};

// Chooses which variants a row runs on, by image kind alone; the flag-carrying variants count as
// their kind.
enum class Kinds { Both, ExeOnly, DllOnly };

// Both matches every kind; otherwise the two comparisons must agree. ExeOnly on a DLL gives true
// == false, so false. DllOnly on a DLL gives false == false, so true.
bool applies(Kinds kinds, ImageKind kind)
{
    return kinds == Kinds::Both || (kinds == Kinds::ExeOnly) == (kind == ImageKind::Exe);
}

// The row's setup runs after the variant's flags are added, so the setup sees those flags and can
// change them.
Fixture variantFixture(const Variant& v, const std::function<void(Fixture&)>& setup)
{
    Fixture f(v.kind);
    f.header.flags |= v.extraFlags;
    if (setup)
        setup(f);
    return f;
}

// Runs every row that applies on every variant, named VARIANT_ROW.
template <typename Row>
struct Case {
    Variant variant;
    Row row;
};
// Variants form the outer loop, so the cases come grouped by variant. An ExeOnly row gives two
// cases, Exe and ExeDebuggableSmpSafe, and a Both row gives four.
template <typename Row>
std::vector<Case<Row>> crossed(const std::vector<Row>& rows)
{
    std::vector<Case<Row>> cases;
    for (const Variant& v : kVariants)
        for (const Row& r : rows)
            if (applies(r.kinds, v.kind))
                cases.push_back({v, r});
    return cases;
}
// GoogleTest finds this by argument-dependent lookup and uses it to print a parameter in failure
// messages as VARIANT_ROW instead of raw bytes.
template <typename Row>
void PrintTo(const Case<Row>& c, std::ostream* os)
{
    *os << c.variant.name << "_" << c.row.name;
}
// GoogleTest needs generated test names to be unique and made only of letters, digits and
// underscores. Row names within one table must therefore be distinct and use only those
// characters.
const auto caseName = [](const auto& info) { return info.param.variant.name + "_" + info.param.row.name; };

// One header field written with a value, as the option should leave it.
struct Field {
    // Byte offset of the field from the start of the file.
    std::size_t offset;
    std::size_t size; // 2 or 4
    // When size is 2, only the low 16 bits are written.
    std::uint32_t value;
};

// One accepted set of options and the exact header change it must make.
struct AcceptedRow {
    std::string name;
    std::vector<std::string> options;
    std::vector<Field> fields;   // every field but iFlags that changes; nothing else may, but the checksums
    std::uint32_t setFlags = 0;  // iFlags bits the options set
    std::uint32_t clearFlags = 0; // and those they clear
    Kinds kinds = Kinds::Both;
    // Prepares the fixture before the run, usually by setting the bit an option should clear so
    // that the change shows.
    std::function<void(Fixture&)> setup = {};
    std::string warning = {}; // part of a warning expected on standard error
};

// The original with the fields written and both checksums recomputed.
std::vector<std::uint8_t> expectedFile(std::vector<std::uint8_t> file, const AcceptedRow& row)
{
    // Fields are written into the copy of the original that this function received by value.
    for (const Field& f : row.fields) {
        if (f.size == 2)
            e32::writeU16(file, f.offset, static_cast<std::uint16_t>(f.value));
        else
            e32::writeU32(file, f.offset, f.value);
    }
    // The flags word at 0x2C is set and then cleared, so a bit in both masks ends up clear.
    // FpuVfpv2OverOther starts at 0x00300000, sets 0x00100000 and clears 0x00E00000, leaving
    // 0x00100000.
    e32::writeU32(file, 0x2C, (e32::readU32(file, 0x2C) | row.setFlags) & ~row.clearFlags);
    // The UID checksum at 0x0C is recomputed from the three UIDs at 0, 4 and 8. When no UID
    // changed, it comes out as it was.
    e32::writeU32(file, 0x0C, e32::uidChecksum(e32::readU32(file, 0), e32::readU32(file, 4), e32::readU32(file, 8)));
    // The header CRC covers every byte before the code, so it is computed last, after the flags
    // word and UID checksum above are written.
    e32::updateHeaderCrc(std::span<std::uint8_t>(file).first(Fixture::kCodeOffset));
    return file;
}

// First capability word, at 0x88. A row that expects the second word, at 0x8C, to change names it
// as a Field of its own.
Field capsFields(std::uint32_t value)
{
    return {0x88, 4, value};
}
// The 16-bit process priority, at 0x78.
Field priorityField(std::uint16_t value)
{
    return {0x78, 2, value};
}

using AcceptedCase = Case<AcceptedRow>;
class AcceptedOptionTest : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedOptionTest, ChangesWhatTheSdkTranslatorChanges)
{
    const AcceptedRow& row = GetParam().row;
    // The original is the variant's fixture after the row's setup, written in its default form.
    const std::vector<std::uint8_t> original = variantFixture(GetParam().variant, row.setup).bytes();
    ScratchFolder folder;
    const auto path = folder / "image";
    writeBytes(path, original);

    std::vector<std::string> args = row.options;
    args.push_back(path.string());
    const Outcome outcome = runPetran(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const std::vector<std::uint8_t> written = readBytes(path);
    const std::vector<std::uint8_t> expected = expectedFile(original, row);
    // Both files must agree at every offset; their sizes are compared separately below.
    EXPECT_EQ(e32::test::differingOffsets(written, expected), std::vector<std::size_t>{});
    EXPECT_EQ(written.size(), expected.size());
    // Any named field below 0x0C is a UID, and a new UID changes the UID checksum at 0x0C..0x0F.
    const bool uidsChange = std::ranges::any_of(row.fields, [](const Field& f) { return f.offset < 0x0C; });
    const bool flagsChange = row.setFlags != 0 || row.clearFlags != 0;
    // A second check, on the written file alone: each changed byte must lie in a named field, in
    // the header CRC at 0x14..0x17, in the UID checksum when a UID changed, or in the flags word
    // when flags change.
    for (std::size_t at : e32::test::differingOffsets(original, written)) {
        const bool named =
            std::ranges::any_of(row.fields, [&](const Field& f) { return at >= f.offset && at < f.offset + f.size; });
        const bool checksum = (at >= 0x14 && at < 0x18) || (uidsChange && at >= 0x0C && at < 0x10);
        const bool flags = flagsChange && at >= 0x2C && at < 0x30;
        EXPECT_TRUE(named || checksum || flags) << "offset " << at << " changed";
    }
    // A row without a warning expects standard error to stay empty; otherwise standard error need
    // only contain the warning text.
    if (row.warning.empty())
        EXPECT_EQ(outcome.err, "");
    else
        EXPECT_NE(outcome.err.find(row.warning), std::string::npos) << outcome.err;

    // The result passes every check an input gets.
    const Outcome dump = runPetran({"-dump", "h", path.string()});
    EXPECT_EQ(dump.status, 0) << dump.out;
}

std::vector<AcceptedRow> acceptedRows()
{
    using K = Kinds;
    // Builds a setup that sets and then clears flag bits. For example, flags(0, kNotCalled) clears
    // 0x2 so that -nocall has a bit to set.
    const auto flags = [](std::uint32_t set, std::uint32_t clear = 0) {
        return [set, clear](Fixture& f) { f.header.flags = (f.header.flags | set) & ~clear; };
    };
    // priority(150) starts PriorityFore at the lowest value, so the write of 350 shows.
    const auto priority = [](std::uint16_t value) { return [value](Fixture& f) { f.header.processPriority = value; }; };
    // Makes the second capability word at 0x8C nonzero; rows with this setup expect it to become
    // 0.
    const auto highCaps = [](Fixture& f) { f.header.capabilities[1] = 5; };
    constexpr std::uint32_t kNotCalled = 0x2, kFixed = 0x4, kCodeUnpaged = 0x100, kCodePaged = 0x200;
    // kFpu is the whole floating point field, and kVfpv2 is the value vfpv2 writes into it.
    constexpr std::uint32_t kDataUnpaged = 0x1000, kDataPaged = 0x2000, kFpu = 0x00F00000, kVfpv2 = 0x00100000;
    // A value the fixture already holds is left out of fields, because those bytes do not change.
    // HeapMinEqualsMax lists only the maximum, so the fixture's minimum is already 0x1000;
    // VersionSame lists nothing, so the fixture's version is already 10.0. Capability names add
    // and remove bits in order: All-TCB-DRM is All-TCB's 0xFFFFE less DRM's 0x40, giving 0xFFFBE.
    // In CapsNoneResets, None drops TCB, leaving Location's 0x20000.
    return {
        // -heap MIN MAX and -stack N: the fields, up to 0x7FFFFFFF.
        {"Heap", {"-heap", "0x5000", "0x400000"}, {{0x38, 4, 0x5000}, {0x3C, 4, 0x400000}}, 0, 0, K::ExeOnly},
        {"HeapLargest", {"-heap", "0x1000", "0x7FFFFFFF"}, {{0x3C, 4, 0x7FFFFFFF}}, 0, 0, K::ExeOnly},
        {"HeapMinEqualsMax", {"-heap", "4096", "4096"}, {{0x3C, 4, 0x1000}}, 0, 0, K::ExeOnly},
        {"HeapOnDll", {"-heap", "0x5000", "0x400000"}, {{0x38, 4, 0x5000}, {0x3C, 4, 0x400000}}, 0, 0, K::DllOnly,
         {}, "only EXEs use the heap sizes"},
        {"Stack", {"-stack", "0x5000"}, {{0x40, 4, 0x5000}}, 0, 0, K::ExeOnly},
        {"StackZero", {"-stack", "0"}, {{0x40, 4, 0}}, 0, 0, K::ExeOnly},
        {"StackLargest", {"-stack", "2147483647"}, {{0x40, 4, 0x7FFFFFFF}}, 0, 0, K::ExeOnly, {},
         "larger than the 80 KiB"},
        {"StackOnDll", {"-stack", "0x3000"}, {{0x40, 4, 0x3000}}, 0, 0, K::DllOnly, {}, "only EXEs use the stack size"},
        // -uid1 agreeing with the EXE/DLL flag; -uid2, -uid3 (which leaves the secure ID), -sid, -vid.
        {"Uid1OfExe", {"-uid1", "0x1000007A"}, {}, 0, 0, K::ExeOnly},
        {"Uid1OfDll", {"-uid1", "0x10000079"}, {}, 0, 0, K::DllOnly},
        {"Uid2", {"-uid2", "0"}, {{0x04, 4, 0}}},
        {"Uid3LeavesSecureId", {"-uid3", "0xFFFFFFFF"}, {{0x08, 4, 0xFFFFFFFF}}},
        {"Uid3Decimal", {"-uid3", "4294967295"}, {{0x08, 4, 0xFFFFFFFF}}},
        {"Sid", {"-sid", "0x80000001"}, {{0x80, 4, 0x80000001}}},
        {"Vid", {"-vid", "0x70000001"}, {{0x84, 4, 0x70000001}}},
        // -capability replaces all 64 bits (the fixture starts with 0xE000).
        {"CapsPlusList", {"-capability", "ReadUserData+WriteUserData"}, {capsFields(0x18000)}},
        {"CapsBlankList", {"-capability", "ReadUserData WriteUserData"}, {capsFields(0x18000)}},
        {"CapsAllMinus", {"-capability", "All-TCB-DRM"}, {capsFields(0xFFFBE)}},
        {"CapsAnyCase", {"-capability", "all-tcb"}, {capsFields(0xFFFFE)}},
        {"CapsNone", {"-capability", "None"}, {capsFields(0)}},
        {"CapsRemoveLater", {"-capability", "NetworkServices -networkservices LOCALSERVICES"}, {capsFields(0x4000)}},
        {"CapsNoneResets", {"-capability", "TCB+None+Location"}, {capsFields(0x20000)}},
        {"CapsLeadingMinus", {"-capability", "-TCB+Location"}, {capsFields(0x20000)}},
        {"CapsMinusTcbIsEmpty", {"-capability", "-TCB"}, {capsFields(0), {0x8C, 4, 0}}, 0, 0, K::Both, highCaps},
        {"CapsReplaceHighWord", {"-capability", "DRM"}, {capsFields(0x40), {0x8C, 4, 0}}, 0, 0, K::Both, highCaps},
        {"CapsNumber", {"-capability", "0x10"}, {capsFields(0x10)}},
        {"CapsDecimal", {"-capability", "32768"}, {capsFields(0x8000)}},
        {"CapsNumberFirst32Bits", {"-capability", "0xFFFFFFFF"}, {capsFields(0xFFFFFFFF), {0x8C, 4, 0}}, 0, 0,
         K::Both, highCaps},
        // -priority, EXEs only: names in any case, cut to four letters but for low and high; 150..950.
        {"PriorityLow", {"-priority", "low"}, {priorityField(150)}, 0, 0, K::ExeOnly},
        {"PriorityBackground", {"-priority", "BACKGROUND"}, {priorityField(250)}, 0, 0, K::ExeOnly},
        {"PriorityBack", {"-priority", "back"}, {priorityField(250)}, 0, 0, K::ExeOnly},
        {"PriorityFore", {"-priority", "fore"}, {priorityField(350)}, 0, 0, K::ExeOnly, priority(150)},
        {"PriorityForeground", {"-priority", "foreground"}, {priorityField(350)}, 0, 0, K::ExeOnly, priority(950)},
        {"PriorityHigh", {"-priority", "High"}, {priorityField(450)}, 0, 0, K::ExeOnly},
        {"PriorityWind", {"-priority", "wind"}, {priorityField(650)}, 0, 0, K::ExeOnly},
        {"PriorityWindowServer", {"-priority", "windowserver"}, {priorityField(650)}, 0, 0, K::ExeOnly},
        {"PriorityFile", {"-priority", "file"}, {priorityField(750)}, 0, 0, K::ExeOnly},
        {"PriorityFileServer", {"-priority", "fileserver"}, {priorityField(750)}, 0, 0, K::ExeOnly},
        {"PriorityReal", {"-priority", "real"}, {priorityField(850)}, 0, 0, K::ExeOnly},
        {"PriorityRealtimeServer", {"-priority", "realtimeserver"}, {priorityField(850)}, 0, 0, K::ExeOnly},
        {"PrioritySuper", {"-priority", "super"}, {priorityField(950)}, 0, 0, K::ExeOnly},
        {"PrioritySupervisor", {"-priority", "supervisor"}, {priorityField(950)}, 0, 0, K::ExeOnly},
        {"PriorityLowestNumber", {"-priority", "150"}, {priorityField(150)}, 0, 0, K::ExeOnly},
        {"PriorityHighestNumber", {"-priority", "950"}, {priorityField(950)}, 0, 0, K::ExeOnly},
        {"PriorityNumberAsGiven", {"-priority", "0x100"}, {priorityField(256)}, 0, 0, K::ExeOnly},
        {"PriorityOnDll", {"-priority", "high"}, {}, 0, 0, K::DllOnly, {}, "only EXEs have a process priority"},
        // -version M.m: M<<16 | m, each part 0..32767.
        {"VersionSame", {"-version", "10.0"}, {}},
        {"Version", {"-version", "1.256"}, {{0x18, 4, 0x00010100}}},
        {"VersionZero", {"-version", "0.0"}, {{0x18, 4, 0}}},
        {"VersionLargest", {"-version", "32767.32767"}, {{0x18, 4, 0x7FFF7FFF}}},
        // -fpu clears the whole field; vfpv2 then sets 0x00100000.
        {"FpuVfpv2", {"-fpu", "vfpv2"}, {}, kVfpv2, 0},
        {"FpuVfpv2OverOther", {"-fpu", "vfpv2"}, {}, kVfpv2, kFpu & ~kVfpv2, K::Both, flags(0x00300000)},
        {"FpuSoft", {"-fpu", "SoftVFP"}, {}, 0, kFpu, K::Both, flags(0x00200000)},
        // -fixed / -moving set and clear 0x4 of an EXE; a DLL keeps it, with a warning.
        {"Fixed", {"-fixed"}, {}, kFixed, 0, K::ExeOnly},
        {"Moving", {"-moving"}, {}, 0, kFixed, K::ExeOnly, flags(kFixed)},
        {"FixedOnDll", {"-fixed"}, {}, 0, 0, K::DllOnly, {}, "only EXEs can be fixed or moving"},
        {"MovingOnDll", {"-moving"}, {}, 0, 0, K::DllOnly, flags(kFixed), "only EXEs can be fixed or moving"},
        // 0x2 says entry points are not called: -call clears it, -nocall sets it.
        {"Call", {"-call"}, {}, 0, kNotCalled},
        {"CallEntryPoint", {"-callentrypoint"}, {}, 0, kNotCalled},
        {"NoCall", {"-nocall"}, {}, kNotCalled, 0, K::Both, flags(0, kNotCalled)},
        {"NoCallEntryPoint", {"-nocallentrypoint"}, {}, kNotCalled, 0, K::Both, flags(0, kNotCalled)},
        {"NoCallAlreadySet", {"-nocall"}, {}},
        // Code paging 0x200 / 0x100 / neither, the other bit cleared; data paging 0x2000 / 0x1000.
        {"CodePaged", {"-codepaging", "paged"}, {}, kCodePaged, kCodeUnpaged, K::Both, flags(kCodeUnpaged)},
        {"CodeUnpaged", {"-codepaging", "unpaged"}, {}, kCodeUnpaged, kCodePaged, K::Both, flags(kCodePaged)},
        {"CodeDefault", {"-codepaging", "default"}, {}, 0, kCodePaged, K::Both, flags(kCodePaged)},
        {"Paged", {"-paged"}, {}, kCodePaged, kCodeUnpaged, K::Both, flags(kCodeUnpaged)},
        {"Unpaged", {"-unpaged"}, {}, kCodeUnpaged, kCodePaged, K::Both, flags(kCodePaged)},
        {"DefaultPaged", {"-defaultpaged"}, {}, 0, kCodeUnpaged, K::Both, flags(kCodeUnpaged)},
        {"PagedWithCodePagingPaged", {"-paged", "-codepaging", "paged"}, {}, kCodePaged, 0},
        {"DataPaged", {"-datapaging", "Paged"}, {}, kDataPaged, kDataUnpaged, K::Both, flags(kDataUnpaged)},
        {"DataUnpaged", {"-datapaging", "unpaged"}, {}, kDataUnpaged, kDataPaged, K::Both, flags(kDataPaged)},
        {"DataDefault", {"-datapaging", "default"}, {}, 0, kDataUnpaged, K::Both, flags(kDataUnpaged)},
        // -debuggable, -smpsafe set 0x800 / 0x4000.
        {"Debuggable", {"-debuggable"}, {}, 0x800, 0},
        {"SmpSafe", {"-smpsafe"}, {}, 0x4000, 0},
        // -sym_name_lkup changes nothing in an existing image, whatever its flag says.
        {"SymNameLookup", {"-sym_name_lkup"}, {}, 0, 0, K::Both, {}, "changes nothing in an existing image"},
        {"SymNameLookupFlagSet", {"-sym_name_lkup"}, {}, 0, 0, K::Both, flags(0x400), "changes nothing"},
        // Option names cut short, or with letters added, as the SDK's translator reads them.
        {"ShortFixed", {"-fi"}, {}, kFixed, 0, K::ExeOnly},
        {"ShortMoving", {"-mo"}, {}, 0, kFixed, K::ExeOnly, flags(kFixed)},
        {"ShortPriority", {"-pri", "high"}, {priorityField(450)}, 0, 0, K::ExeOnly},
        {"LongerCall", {"-calls"}, {}, 0, kNotCalled},
        {"ShortNoCall", {"-nocal"}, {}, kNotCalled, 0, K::Both, flags(0, kNotCalled)},
        // Several in one rewrite.
        {"Combined",
         {"-stack", "0x5000", "-capability", "ReadUserData+WriteUserData", "-uid3", "0x20001234", "-sid", "0x20001234",
          "-priority", "high", "-debuggable", "-datapaging", "paged", "-call"},
         {{0x08, 4, 0x20001234}, {0x40, 4, 0x5000}, capsFields(0x18000), {0x80, 4, 0x20001234}, priorityField(450)},
         0x800 | kDataPaged,
         kNotCalled,
         K::ExeOnly},
    };
}

// Each accepted row runs on every variant its kinds allow.
INSTANTIATE_TEST_SUITE_P(Options, AcceptedOptionTest, testing::ValuesIn(crossed(acceptedRows())), caseName);

// The compression options: the file is the variant's image in the form named, as our encoders
// write it (they match the SDK's byte for byte on real images).
struct CompressionRow {
    std::string name;
    std::vector<std::string> options;
    // The form the file is written in before the run.
    e32::Compression from;
    // The form the run must leave the file in, compared byte for byte with the fixture written
    // that way.
    e32::Compression to;
    // Unless a row says otherwise, it runs on all four variants.
    Kinds kinds = Kinds::Both;
};

using CompressionCase = Case<CompressionRow>;
class CompressionOptionTest : public testing::TestWithParam<CompressionCase> {};

// The expected file is the same fixture encoded in row.to, so any difference in either the encoder
// output or the header fails the test.
TEST_P(CompressionOptionTest, WritesTheBodyInTheFormNamed)
{
    const CompressionRow& row = GetParam().row;
    const Fixture fixture = variantFixture(GetParam().variant, {});
    ScratchFolder folder;
    const auto path = folder / "image";
    writeBytes(path, fixture.bytes(row.from));
    std::vector<std::string> args = row.options;
    args.push_back(path.string());
    const Outcome outcome = runPetran(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // No compression change warns, so standard error must stay empty.
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readBytes(path), fixture.bytes(row.to));
}

// -nocompress wins over -compress and -compressionmethod in either order. A method named alone
// compresses without -compress, and none together with -compress stores the body uncompressed.
INSTANTIATE_TEST_SUITE_P(
    Options, CompressionOptionTest,
    testing::ValuesIn(crossed(std::vector<CompressionRow>{
        {"Compress", {"-compress"}, e32::Compression::None, e32::Compression::Deflate},
        {"MethodDeflateAlone", {"-compressionmethod", "deflate"}, e32::Compression::BytePair, e32::Compression::Deflate},
        {"MethodBytepairAlone", {"-compressionmethod", "bytepair"}, e32::Compression::None, e32::Compression::BytePair},
        {"MethodNoneAlone", {"-compressionmethod", "none"}, e32::Compression::Deflate, e32::Compression::None},
        {"CompressWithBytepair", {"-compress", "-compressionmethod", "BytePair"}, e32::Compression::Deflate,
         e32::Compression::BytePair},
        {"CompressWithMethodNone", {"-compress", "-compressionmethod", "none"}, e32::Compression::Deflate,
         e32::Compression::None},
        {"NoCompressAfterCompress", {"-compress", "-nocompress"}, e32::Compression::Deflate, e32::Compression::None},
        {"NoCompressBeforeCompress", {"-nocompress", "-compress"}, e32::Compression::BytePair, e32::Compression::None},
        {"NoCompressBeforeMethod", {"-nocompress", "-compressionmethod", "bytepair"}, e32::Compression::Deflate,
         e32::Compression::None},
        {"NoCompressAfterMethod", {"-compressionmethod", "deflate", "-nocompress"}, e32::Compression::BytePair,
         e32::Compression::None},
        // Kept on purpose: a rewrite that names no compression keeps the image's.
        {"KeptWithoutMethod", {"-uid2", "0x1000008D"}, e32::Compression::BytePair, e32::Compression::BytePair,
         Kinds::DllOnly},
        {"KeptOnSameVersion", {"-version", "10.0"}, e32::Compression::Deflate, e32::Compression::Deflate},
    })),
    caseName);

struct RefusedRow {
    std::string name;
    std::vector<std::string> options;
    // The exit status expected.
    int status;
    // Part of the message expected on standard error.
    std::string message;
    Kinds kinds = Kinds::Both;
    // Prepares the fixture before the refused run.
    std::function<void(Fixture&)> setup = {};
};

using RefusedCase = Case<RefusedRow>;
class RefusedOptionTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptionTest, SaysWhyAndLeavesTheFile)
{
    const RefusedRow& row = GetParam().row;
    ScratchFolder folder;
    const auto path = folder / "image";
    writeBytes(path, variantFixture(GetParam().variant, row.setup).bytes());
    // Records the file's bytes and modification time before the run.
    const FileState before = snapshot(path);

    std::vector<std::string> args = row.options;
    args.push_back(path.string());
    const Outcome outcome = runPetran(args);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    // Every refusal is prefixed with "petran: ".
    EXPECT_NE(outcome.err.find("petran: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(row.message), std::string::npos) << "expected \"" << row.message << "\" in\n"
                                                                  << outcome.err;
    const FileState after = snapshot(path);
    EXPECT_EQ(after.bytes, before.bytes);
    // An unchanged modification time shows the file was not written at all, which the same bytes
    // alone would not show.
    EXPECT_EQ(after.modified, before.modified);
    // Only the image remains, so a refused run leaves no other file beside it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image"});
}

// A short alias that keeps the table rows narrow.
constexpr int kUsage = kUsageError;

std::vector<RefusedRow> refusedRows()
{
    using K = Kinds;
    // Priority names must be at least four letters, except low and high, which must be whole:
    // "back" is accepted, but "bac", "lo" and "hig" are not. In VidTakesTheFileName, -vid takes
    // the file path as its value, which then fails as a vendor ID. "-ca" fits three option names,
    // whereas the accepted "-fi" fits only -fixed.
    return {
        // What the SDK's translator refuses.
        {"HeapMinAboveMax", {"-heap", "0x5000", "0x4FFF"}, kUsage, "is below the minimum heap size"},
        {"HeapMinTooLarge", {"-heap", "0x80000000", "0x80000000"}, kUsage, "\"0x80000000\" is not a valid minimum"},
        {"HeapMaxTooLarge", {"-heap", "0", "2147483648"}, kUsage, "\"2147483648\" is not a valid maximum"},
        {"StackTooLarge", {"-stack", "0x80000000"}, kUsage, "\"0x80000000\" is not a valid stack size"},
        {"Uid1OfDllOnExe", {"-uid1", "0x10000079"}, kUsage, "contradicts the image: this is an EXE", K::ExeOnly},
        {"Uid1OfExeOnDll", {"-uid1", "0x1000007A"}, kUsage, "this is a DLL", K::DllOnly},
        {"Uid1Other", {"-uid1", "0"}, kUsage, "UID1 must agree with the DLL flag"},
        {"CapsComma", {"-capability", "ReadUserData,WriteUserData"}, kUsage,
         "\"ReadUserData,WriteUserData\" is not a capability name"},
        {"CapsUnknownName", {"-capability", "ReadUserData+Foo"}, kUsage, "\"Foo\" is not a capability name"},
        {"PriorityBelowLow", {"-priority", "149"}, kUsage, "\"149\" is not a process priority"},
        {"PriorityAboveSupervisor", {"-priority", "951"}, kUsage, "\"951\" is not a process priority"},
        {"PriorityZero", {"-priority", "0"}, kUsage, "\"0\" is not a process priority"},
        {"PriorityLowShort", {"-priority", "lo"}, kUsage, "\"lo\" is not a process priority"},
        {"PriorityHighShort", {"-priority", "hig"}, kUsage, "\"hig\" is not a process priority"},
        {"PriorityThreeLetters", {"-priority", "bac"}, kUsage, "\"bac\" is not a process priority"},
        {"PriorityWin", {"-priority", "win"}, kUsage, "\"win\" is not a process priority"},
        {"PrioritySup", {"-priority", "sup"}, kUsage, "\"sup\" is not a process priority"},
        {"PriorityTooLong", {"-priority", "foregrounds"}, kUsage, "is not a process priority"},
        {"VersionNoMinor", {"-version", "2"}, kUsage, "\"2\" is not a version"},
        {"VersionThreeParts", {"-version", "1.2.3"}, kUsage, "\"1.2.3\" is not a version"},
        {"VersionMajorTooLarge", {"-version", "32768.0"}, kUsage, "\"32768.0\" is not a version"},
        {"VersionMinorTooLarge", {"-version", "1.32768"}, kUsage, "\"1.32768\" is not a version"},
        {"FpuVfpv3", {"-fpu", "vfpv3"}, kUsage, "\"vfpv3\" is not a floating point setting"},
        {"MethodZip", {"-compressionmethod", "zip"}, kUsage, "\"zip\" is not a compression method"},
        {"PagedAndUnpaged", {"-paged", "-unpaged"}, kUsage, "Conflicting paging options"},
        {"PagedAndCodePagingDefault", {"-paged", "-codepaging", "default"}, kUsage, "Conflicting paging options"},
        {"CodePagingAndDefaultPaged", {"-codepaging", "unpaged", "-defaultpaged"}, kUsage,
         "Conflicting paging options"},
        // Refused by petran only: numbers it reads its own way, options given twice or in
        // contradiction, names that fit several options, PE conversion.
        {"Uid2Negative", {"-uid2", "-1"}, kUsage, "\"-1\" is not a valid UID2"},
        {"SidTooLarge", {"-sid", "0x100000000"}, kUsage, "\"0x100000000\" is not a valid secure ID"},
        {"VidTakesTheFileName", {"-vid"}, kUsage, "is not a valid vendor ID"},
        {"StackWithUnit", {"-stack", "8K"}, kUsage, "\"8K\" is not a valid stack size"},
        {"CapsMinusAll", {"-capability", "-All"}, kUsage, "\"-All\" is not allowed"},
        {"CapsMinusNone", {"-capability", "TCB-None"}, kUsage, "\"-None\" is not allowed"},
        {"CapsTrailingPlus", {"-capability", "TCB+"}, kUsage, "no name follows it"},
        {"CapsDoubleSeparator", {"-capability", "TCB+-DRM"}, kUsage, "a capability name is missing"},
        {"CapsEmpty", {"-capability", ""}, kUsage, "the capability list is empty"},
        {"CapsNumberTooLarge", {"-capability", "0x100000000"}, kUsage, "not a valid capability number"},
        {"CapsNumberWithName", {"-capability", "12TCB"}, kUsage, "not a valid capability number"},
        {"VersionHex", {"-version", "0x1.0"}, kUsage, "is not a version"},
        {"PagingUnknown", {"-codepaging", "yes"}, kUsage, "\"yes\" is not a value of -codepaging"},
        {"FixedAndMoving", {"-fixed", "-moving"}, kUsage, "-fixed and -moving cannot be used together"},
        {"CallAndNoCall", {"-nocall", "-call"}, kUsage, "-nocall and -call cannot be used together"},
        {"CallTwiceInTwoForms", {"-call", "-callentrypoint"}, kUsage, "-call is given twice"},
        {"DataPagingTwice", {"-datapaging", "paged", "-datapaging", "paged"}, kUsage, "given twice"},
        {"AmbiguousName", {"-ca", "0"}, kUsage, "\"-ca\" is ambiguous: it may be -call, -callentrypoint or -capability"},
        {"MisspeltName", {"-compressionmetod", "deflate"}, kUsage, "unknown option \"-compressionmetod\""},
        {"DumpWithChange", {"-stack", "1", "-dump"}, kUsage, "-stack and -dump cannot be used together"},
        {"DataLinkAddress", {"-datalinkaddress", "0x400000"}, kUsage, "only for PE input"},
        {"AlignConstSection", {"-align-const-section"}, kUsage, "only for PE input"},
        {"ConstSectionMask", {"-const-section-address-mask", "0xFFF"}, kUsage, "only for PE input"},
        {"AllowDllData", {"-allowdlldata"}, kUsage, "only for PE input"},
        {"X86Imp", {"-x86imp"}, kUsage, "only for PE input"},
        {"X86ImpShort", {"-x86"}, kUsage, "only for PE input"},
    };
}

// Each refused row runs on every variant its kinds allow.
INSTANTIATE_TEST_SUITE_P(Options, RefusedOptionTest, testing::ValuesIn(crossed(refusedRows())), caseName);

TEST(PeInputTest, IsRefusedAsSomethingThisToolDoesNotConvert)
{
    ScratchFolder folder;
    const auto path = folder / "app.exe";
    // A 512-byte file that starts with "MZ" and is otherwise zero is enough to be refused as PE.
    std::vector<std::uint8_t> pe(512, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    writeBytes(path, pe);
    const Outcome outcome = runPetran({"-stack", "0x5000", path.string()});
    // A PE file gets kUnsupportedImage, not the usage status that refused options get, and is left
    // as it was.
    EXPECT_EQ(outcome.status, kUnsupportedImage);
    EXPECT_NE(outcome.err.find("does not convert PE files"), std::string::npos) << outcome.err;
    EXPECT_EQ(readBytes(path), pe);
}

// In the SDK's translator's words: the dump of the new file, code and imports included.
TEST(VerboseTest, PrintsTheDumpOfTheNewFileAfterTheRewrite)
{
    ScratchFolder folder;
    const auto path = folder / "image.exe";
    writeBytes(path, Fixture().bytes());
    // -v prints its dump after the rewrite, so the dump shows the new stack size and capabilities.
    const Outcome outcome = runPetran({"-v", "-stack", "0x5000", "-capability", "ReadUserData", path.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("E32ImageFile '" + path.string() + "'\n")) << outcome.out;
    EXPECT_NE(outcome.out.find("\nStack Size:\t00005000\n"), std::string::npos) << outcome.out;
    // The capability words are printed second word first: ReadUserData's 0x8000 sits in the first
    // word, at 0x88, and is printed last.
    EXPECT_NE(outcome.out.find("\nCapabilities: 00000000 00008000\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\nCode (text size="), std::string::npos) << outcome.out;
    // The dump must not be petran's own report, and the absence of "Verdict" is taken to show
    // that.
    EXPECT_EQ(outcome.out.find("Verdict"), std::string::npos) << "not our own report";
}

TEST(CompressionTest, IsKeptUnlessNamedAndChangedWithTheHeaderInOneRewrite)
{
    ScratchFolder folder;
    const auto path = folder / "image.exe";
    writeBytes(path, Fixture().bytes());
    // A compression change and a header change happen in one run.
    ASSERT_EQ(runPetran({"-compress", "-compressionmethod", "bytepair", "-stack", "0x3000", path.string()}).status, 0);
    std::vector<std::uint8_t> file = readBytes(path);
    // After this run, the compression word at 0x1C holds the bytepair value; after the next run,
    // which names no compression, it must still hold it.
    EXPECT_EQ(e32::readU32(file, 0x1C), 0x102822AAu);
    EXPECT_EQ(e32::readU32(file, 0x40), 0x3000u);

    ASSERT_EQ(runPetran({"-priority", "low", path.string()}).status, 0);
    file = readBytes(path);
    EXPECT_EQ(e32::readU32(file, 0x1C), 0x102822AAu) << "a change without a compression option keeps bytepair";

    // Stack 0x2000, foreground priority and an uncompressed body are the fixture's own, as the
    // equality below requires.
    ASSERT_EQ(runPetran({"-nocompress", "-priority", "foreground", "-stack", "0x2000", path.string()}).status, 0);
    EXPECT_EQ(readBytes(path), Fixture().bytes()) << "undoing every change gives the original back";
}

} // namespace
} // namespace petran::test
