// Every image option of petran, run in-process on a small made-up image: what each accepted value
// changes, byte for byte, and how each refused value is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "../e32/fixture.h"
#include "e32/byte_io.h"
#include "e32/checksums.h"
#include "e32/header_builder.h"
#include "petran/run.h"
#include "test_support.h"

namespace petran::test {
namespace {

using e32::test::Fixture;

constexpr std::uint32_t kExeFlags = 0x1200002A; // the fixture's: EXE, flag 0x2, EABI, EKA2 entry, V header
constexpr std::uint32_t kDllUid1 = 0x10000079;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome runPetran(std::vector<std::string> args)
{
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    Outcome outcome;
    outcome.status = run(views, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

void makeDll(Fixture& f)
{
    f.header.uid1 = kDllUid1;
    f.header.flags |= 1;
}

// One header field written with a value, as the option should leave it.
struct Field {
    std::size_t offset;
    std::size_t size; // 2 or 4
    std::uint32_t value;
};

struct AcceptedCase {
    std::string name;
    std::vector<std::string> options;
    std::vector<Field> fields; // every field that changes; nothing else may, but the checksums
    std::function<void(Fixture&)> setup = [](Fixture&) {};
    std::string warning = {}; // part of a warning expected on standard error
};
void PrintTo(const AcceptedCase& c, std::ostream* os)
{
    *os << c.name;
}

// The original with the fields written and both checksums recomputed.
std::vector<std::uint8_t> expectedFile(std::vector<std::uint8_t> file, const std::vector<Field>& fields)
{
    for (const Field& f : fields) {
        if (f.size == 2)
            e32::writeU16(file, f.offset, static_cast<std::uint16_t>(f.value));
        else
            e32::writeU32(file, f.offset, f.value);
    }
    e32::writeU32(file, 0x0C, e32::uidChecksum(e32::readU32(file, 0), e32::readU32(file, 4), e32::readU32(file, 8)));
    e32::updateHeaderCrc(std::span<std::uint8_t>(file).first(Fixture::kCodeOffset));
    return file;
}

Field flagsField(std::uint32_t value)
{
    return {0x2C, 4, value};
}
Field capsFields(std::uint32_t value)
{
    return {0x88, 4, value};
}

class AcceptedOptionTest : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedOptionTest, ChangesExactlyItsFieldsAndTheChecksums)
{
    const AcceptedCase& c = GetParam();
    Fixture fixture;
    c.setup(fixture);
    const std::vector<std::uint8_t> original = fixture.bytes();
    ScratchFolder folder;
    const auto path = folder / "image.exe";
    writeBytes(path, original);

    std::vector<std::string> args = c.options;
    args.push_back(path.string());
    const Outcome outcome = runPetran(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const std::vector<std::uint8_t> written = readBytes(path);
    const std::vector<std::uint8_t> expected = expectedFile(original, c.fields);
    EXPECT_EQ(e32::test::differingOffsets(written, expected), std::vector<std::size_t>{});
    EXPECT_EQ(written.size(), expected.size());
    const bool uidsChange = std::ranges::any_of(c.fields, [](const Field& f) { return f.offset < 0x0C; });
    for (std::size_t at : e32::test::differingOffsets(original, written)) {
        const bool named =
            std::ranges::any_of(c.fields, [&](const Field& f) { return at >= f.offset && at < f.offset + f.size; });
        const bool checksum = (at >= 0x14 && at < 0x18) || (uidsChange && at >= 0x0C && at < 0x10);
        EXPECT_TRUE(named || checksum) << "offset " << at << " changed";
    }
    if (c.warning.empty())
        EXPECT_EQ(outcome.err, "");
    else
        EXPECT_NE(outcome.err.find(c.warning), std::string::npos) << outcome.err;

    // The result passes every check an input gets.
    const Outcome dump = runPetran({"-dump", "h", path.string()});
    EXPECT_EQ(dump.status, 0) << dump.out;
}

std::vector<AcceptedCase> acceptedCases()
{
    const auto asIs = [](Fixture&) {};
    const auto startFlags = [](std::uint32_t flags) { return [flags](Fixture& f) { f.header.flags = flags; }; };
    return {
        // Sizes.
        {"Stack", {"-stack", "0x5000"}, {{0x40, 4, 0x5000}}},
        {"StackDecimalLargest", {"-stack", "2147483647"}, {{0x40, 4, 0x7FFFFFFF}}, asIs, "larger than the 80 KiB"},
        {"StackZero", {"-stack", "0"}, {{0x40, 4, 0}}},
        {"Heap", {"-heap", "0x5000", "0x400000"}, {{0x38, 4, 0x5000}, {0x3C, 4, 0x400000}}},
        {"StackOnDll", {"-stack", "0x3000"}, {{0x40, 4, 0x3000}}, makeDll, "only EXEs use the stack size"},
        // Identity.
        {"Uid1SameKind", {"-uid1", "0x1000007A"}, {}},
        {"Uid1OfDll", {"-uid1", "0x10000079"}, {}, makeDll},
        {"Uid2", {"-uid2", "0"}, {{0x04, 4, 0}}},
        {"Uid3FullRange", {"-uid3", "0xFFFFFFFF"}, {{0x08, 4, 0xFFFFFFFF}}},
        {"Uid3Decimal", {"-uid3", "4294967295"}, {{0x08, 4, 0xFFFFFFFF}}},
        {"Sid", {"-sid", "0x80000001"}, {{0x80, 4, 0x80000001}}},
        {"Vid", {"-vid", "0x70000001"}, {{0x84, 4, 0x70000001}}},
        // Capabilities, read as the SDK reads them (the fixture starts with 0xE000).
        {"CapsPlusList", {"-capability", "ReadUserData+WriteUserData"}, {capsFields(0x18000)}},
        {"CapsBlankList", {"-capability", "ReadUserData WriteUserData"}, {capsFields(0x18000)}},
        {"CapsAllMinus", {"-capability", "All-TCB-DRM"}, {capsFields(0xFFFBE)}},
        {"CapsAnyCase", {"-capability", "all-tcb"}, {capsFields(0xFFFFE)}},
        {"CapsNone", {"-capability", "None"}, {capsFields(0)}},
        {"CapsRemoveLater", {"-capability", "NetworkServices -networkservices LOCALSERVICES"}, {capsFields(0x4000)}},
        {"CapsNoneResets", {"-capability", "TCB+None+Location"}, {capsFields(0x20000)}},
        {"CapsLeadingMinus", {"-capability", "-TCB+Location"}, {capsFields(0x20000)}},
        {"CapsNumber", {"-capability", "0x10"}, {capsFields(0x10)}},
        {"CapsDecimal", {"-capability", "32768"}, {capsFields(0x8000)}},
        {"CapsClearHighWord",
         {"-capability", "DRM"},
         {capsFields(0x40), {0x8C, 4, 0}},
         [](Fixture& f) { f.header.capabilities[1] = 5; }},
        // Priority: names in any case, the shortest forms, numbers.
        {"PriorityLow", {"-priority", "low"}, {{0x78, 2, 150}}},
        {"PriorityBack", {"-priority", "back"}, {{0x78, 2, 250}}},
        {"PriorityBackgroundUpper", {"-priority", "BACKGROUND"}, {{0x78, 2, 250}}},
        {"PriorityFore", {"-priority", "fore"}, {}},
        {"PriorityHigh", {"-priority", "High"}, {{0x78, 2, 450}}},
        {"PriorityWin", {"-priority", "win"}, {{0x78, 2, 650}}},
        {"PriorityWindowServer", {"-priority", "windowserver"}, {{0x78, 2, 650}}},
        {"PriorityFile", {"-priority", "file"}, {{0x78, 2, 750}}},
        {"PriorityReal", {"-priority", "realt"}, {{0x78, 2, 850}}},
        {"PrioritySup", {"-priority", "sup"}, {{0x78, 2, 950}}},
        {"PriorityNumber", {"-priority", "123"}, {{0x78, 2, 123}}},
        {"PriorityHex", {"-priority", "0x100"}, {{0x78, 2, 256}}},
        {"PriorityOnDll", {"-priority", "high"}, {}, makeDll, "only EXEs have a process priority"},
        // Version.
        {"VersionSame", {"-version", "10.0"}, {}},
        {"Version", {"-version", "1.256"}, {{0x18, 4, 0x00010100}}},
        {"VersionLargest", {"-version", "32767.32768"}, {{0x18, 4, 0x7FFF8000}}},
        // Flags.
        {"FpuVfpv2", {"-fpu", "vfpv2"}, {flagsField(kExeFlags | 0x00100000)}},
        {"FpuSoft", {"-fpu", "SoftVFP"}, {flagsField(kExeFlags)}, startFlags(kExeFlags | 0x00100000)},
        {"Fixed", {"-fixed"}, {flagsField(kExeFlags | 4)}},
        {"Moving", {"-moving"}, {flagsField(kExeFlags)}, startFlags(kExeFlags | 4)},
        {"FixedOnDll", {"-fixed"}, {}, makeDll, "only EXEs can be fixed or moving"},
        {"Call", {"-call"}, {flagsField(kExeFlags)}, startFlags(kExeFlags & ~2u)},
        {"NoCall", {"-nocall"}, {flagsField(kExeFlags & ~2u)}},
        {"CodePaged", {"-codepaging", "paged"}, {flagsField(kExeFlags | 0x200)}, startFlags(kExeFlags | 0x100)},
        {"CodeUnpaged", {"-codepaging", "unpaged"}, {flagsField(kExeFlags | 0x100)}},
        {"CodeDefault", {"-codepaging", "default"}, {flagsField(kExeFlags)}, startFlags(kExeFlags | 0x200)},
        {"DataPaged", {"-datapaging", "Paged"}, {flagsField(kExeFlags | 0x2000)}},
        {"DataUnpaged", {"-datapaging", "unpaged"}, {flagsField(kExeFlags | 0x1000)}, startFlags(kExeFlags | 0x2000)},
        {"DataDefault", {"-datapaging", "default"}, {flagsField(kExeFlags)}, startFlags(kExeFlags | 0x1000)},
        {"Paged", {"-paged"}, {flagsField(kExeFlags | 0x200)}},
        {"Unpaged", {"-unpaged"}, {flagsField(kExeFlags | 0x100)}},
        {"DefaultPaged", {"-defaultpaged"}, {flagsField(kExeFlags)}, startFlags(kExeFlags | 0x100)},
        {"PagedAgreesWithCodePaging", {"-paged", "-codepaging", "paged"}, {flagsField(kExeFlags | 0x200)}},
        {"Debuggable", {"-debuggable"}, {flagsField(kExeFlags | 0x800)}},
        {"SmpSafe", {"-smpsafe"}, {flagsField(kExeFlags | 0x4000)}},
        {"SymNameLookup", {"-sym_name_lkup"}, {flagsField(kExeFlags | 0x400)}, asIs, "symbol table"},
        // Several in one rewrite.
        {"Combined",
         {"-heap", "0x5000", "0x400000", "-stack", "0x5000", "-capability", "ReadUserData+WriteUserData", "-uid3",
          "0x20001234", "-sid", "0x20001234", "-priority", "high", "-debuggable", "-datapaging", "paged"},
         {{0x08, 4, 0x20001234},
          {0x38, 4, 0x5000},
          {0x3C, 4, 0x400000},
          {0x40, 4, 0x5000},
          capsFields(0x18000),
          {0x80, 4, 0x20001234},
          {0x78, 2, 450},
          flagsField(kExeFlags | 0x800 | 0x2000)}},
    };
}

INSTANTIATE_TEST_SUITE_P(Options, AcceptedOptionTest, testing::ValuesIn(acceptedCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

struct RefusedCase {
    std::string name;
    std::vector<std::string> options;
    int status;
    std::string message;
    std::function<void(Fixture&)> setup = [](Fixture&) {};
};
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedOptionTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptionTest, SaysWhyAndLeavesTheFile)
{
    const RefusedCase& c = GetParam();
    Fixture fixture;
    c.setup(fixture);
    ScratchFolder folder;
    const auto path = folder / "image.exe";
    writeBytes(path, fixture.bytes());
    const FileState before = snapshot(path);

    std::vector<std::string> args = c.options;
    args.push_back(path.string());
    const Outcome outcome = runPetran(args);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find("petran: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in\n" << outcome.err;
    const FileState after = snapshot(path);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified, before.modified);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image.exe"});
}

constexpr int kUsage = kUsageError;

INSTANTIATE_TEST_SUITE_P(
    Options, RefusedOptionTest,
    testing::Values(
        RefusedCase{"Uid1OfDllOnExe", {"-uid1", "0x10000079"}, kUsage, "contradicts the image: this is an EXE"},
        RefusedCase{"Uid1OfExeOnDll", {"-uid1", "0x1000007A"}, kUsage, "this is a DLL", makeDll},
        RefusedCase{"Uid1Other", {"-uid1", "0"}, kUsage, "UID1 must agree with the DLL flag"},
        RefusedCase{"Uid2Negative", {"-uid2", "-1"}, kUsage, "\"-1\" is not a valid UID2"},
        RefusedCase{"SidTooLarge", {"-sid", "0x100000000"}, kUsage, "\"0x100000000\" is not a valid secure ID"},
        RefusedCase{"VidTakesTheFileName", {"-vid"}, kUsage, "is not a valid vendor ID"},
        RefusedCase{"StackTooLarge", {"-stack", "0x80000000"}, kUsage, "\"0x80000000\" is not a valid stack size"},
        RefusedCase{"StackWithUnit", {"-stack", "8K"}, kUsage, "\"8K\" is not a valid stack size"},
        RefusedCase{"CapsUnknownName", {"-capability", "ReadUserData+Foo"}, kUsage, "\"Foo\" is not a capability name"},
        RefusedCase{"CapsMinusAll", {"-capability", "-All"}, kUsage, "\"-All\" is not allowed"},
        RefusedCase{"CapsMinusNone", {"-capability", "TCB-None"}, kUsage, "\"-None\" is not allowed"},
        RefusedCase{"CapsTrailingPlus", {"-capability", "TCB+"}, kUsage, "no name follows it"},
        RefusedCase{"CapsDoubleSeparator", {"-capability", "TCB+-DRM"}, kUsage, "a capability name is missing"},
        RefusedCase{"CapsEmpty", {"-capability", ""}, kUsage, "the capability list is empty"},
        RefusedCase{"CapsNumberTooLarge", {"-capability", "0x80000000"}, kUsage, "not a valid capability number"},
        RefusedCase{"CapsNumberWithName", {"-capability", "12TCB"}, kUsage, "not a valid capability number"},
        RefusedCase{"PriorityTooShort", {"-priority", "bac"}, kUsage, "\"bac\" is not a process priority"},
        RefusedCase{"PriorityLowShort", {"-priority", "lo"}, kUsage, "\"lo\" is not a process priority"},
        RefusedCase{"PriorityTooLong", {"-priority", "foregrounds"}, kUsage, "is not a process priority"},
        RefusedCase{"PriorityTooLarge", {"-priority", "65536"}, kUsage, "\"65536\" is not a process priority"},
        RefusedCase{"VersionNoMinor", {"-version", "10"}, kUsage, "\"10\" is not a version"},
        RefusedCase{"VersionHex", {"-version", "0x1.0"}, kUsage, "is not a version"},
        RefusedCase{"VersionMajorTooLarge", {"-version", "32768.0"}, kUsage, "major part is at most 32767"},
        RefusedCase{"VersionMinorTooLarge", {"-version", "1.32769"}, kUsage, "minor part at most 32768"},
        RefusedCase{"FpuUnknown", {"-fpu", "vfpv3"}, kUsage, "\"vfpv3\" is not a floating point setting"},
        RefusedCase{"PagingUnknown", {"-codepaging", "yes"}, kUsage, "\"yes\" is not a value of -codepaging"},
        RefusedCase{"FixedAndMoving", {"-fixed", "-moving"}, kUsage, "-fixed and -moving cannot be used together"},
        RefusedCase{"CallAndNoCall", {"-nocall", "-call"}, kUsage, "-nocall and -call cannot be used together"},
        RefusedCase{"PagedAndUnpaged", {"-paged", "-unpaged"}, kUsage, "-paged and -unpaged cannot be used together"},
        RefusedCase{"PagedAndCodePaging", {"-paged", "-codepaging", "default"}, kUsage, "-paged and -codepaging"},
        RefusedCase{"DataPagingTwice", {"-datapaging", "paged", "-datapaging", "paged"}, kUsage, "given twice"},
        RefusedCase{"DumpWithChange", {"-stack", "1", "-dump"}, kUsage, "-stack and -dump cannot be used together"},
        RefusedCase{"DataLinkAddress", {"-datalinkaddress", "0x400000"}, kUsage, "only for PE input"},
        RefusedCase{"AlignConstSection", {"-align-const-section"}, kUsage, "only for PE input"},
        RefusedCase{"ConstSectionMask", {"-const-section-address-mask", "0xFFF"}, kUsage, "only for PE input"},
        RefusedCase{"AllowDllData", {"-allowdlldata"}, kUsage, "only for PE input"},
        RefusedCase{"X86Imp", {"-x86imp"}, kUsage, "only for PE input"},
        RefusedCase{"SymLookupWithoutRoom",
                    {"-sym_name_lkup"},
                    kUsage,
                    "The changed header would not be valid",
                    [](Fixture& f) { f.header.exportDirOffset = Fixture::kCodeOffset; }}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(PeInputTest, IsRefusedAsSomethingThisToolDoesNotConvert)
{
    ScratchFolder folder;
    const auto path = folder / "app.exe";
    std::vector<std::uint8_t> pe(512, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    writeBytes(path, pe);
    const Outcome outcome = runPetran({"-stack", "0x5000", path.string()});
    EXPECT_EQ(outcome.status, kUnsupportedImage);
    EXPECT_NE(outcome.err.find("does not convert PE files"), std::string::npos) << outcome.err;
    EXPECT_EQ(readBytes(path), pe);
}

TEST(VerboseTest, PrintsTheNewHeaderAfterTheRewrite)
{
    ScratchFolder folder;
    const auto path = folder / "image.exe";
    writeBytes(path, Fixture().bytes());
    const Outcome outcome = runPetran({"-v", "-stack", "0x5000", "-capability", "ReadUserData", path.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Stack:                     20480 (0x5000)"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("0x00008000 0x00000000: ReadUserData"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Verdict: valid image."), std::string::npos);
    EXPECT_EQ(outcome.out.find("Code ("), std::string::npos) << "only the header";
}

TEST(CompressionTest, IsKeptUnlessNamedAndChangedWithTheHeaderInOneRewrite)
{
    ScratchFolder folder;
    const auto path = folder / "image.exe";
    writeBytes(path, Fixture().bytes());
    ASSERT_EQ(runPetran({"-compress", "-compressionmethod", "bytepair", "-stack", "0x3000", path.string()}).status, 0);
    std::vector<std::uint8_t> file = readBytes(path);
    EXPECT_EQ(e32::readU32(file, 0x1C), 0x102822AAu);
    EXPECT_EQ(e32::readU32(file, 0x40), 0x3000u);

    ASSERT_EQ(runPetran({"-priority", "low", path.string()}).status, 0);
    file = readBytes(path);
    EXPECT_EQ(e32::readU32(file, 0x1C), 0x102822AAu) << "a change without a compression option keeps bytepair";

    ASSERT_EQ(runPetran({"-nocompress", "-priority", "foreground", "-stack", "0x2000", path.string()}).status, 0);
    EXPECT_EQ(readBytes(path), Fixture().bytes()) << "undoing every change gives the original back";
}

} // namespace
} // namespace petran::test
