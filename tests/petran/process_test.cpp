// The built petran, run as the desktop program runs it: exit statuses, messages on standard
// error, and what happens to the user's file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"

namespace petran::test {
namespace {

namespace fs = std::filesystem;

// Statuses the tool documents in its usage text.
constexpr int kInvalidImage = 1;
constexpr int kUsageError = 2;
constexpr int kUnsupportedImage = 3;
constexpr int kFileError = 4;
constexpr int kInternalError = 5;

// Images from the corpus: one of each compression, and known bad ones.
constexpr const char* kUncompressedDll = "elf2e32_next/t-client_SDK.dll";
constexpr const char* kDeflateExe = "drjukka/0x2001BC49_BundleUninstaller.exe";
constexpr const char* kBytePairExe = "huellif_newalarm/NewAlarm.exe";

ProcessResult petran(const std::vector<std::string>& args, const ProcessOptions& options = {})
{
    return runProcess(PETRAN_EXECUTABLE, args, options);
}

std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes.at(offset)) | static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24;
}

std::string describe(const ProcessResult& result)
{
    return "status " + std::to_string(result.status) + " (signal " + std::to_string(result.signal) + ")\nstdout:\n" +
           result.out + "stderr:\n" + result.err;
}

class PetranTest : public testing::Test {
protected:
    // A copy of a corpus image in the scratch folder, or a skip when the corpus is absent.
    fs::path copyFromCorpus(const std::string& relativePath, const std::string& name = "image.dll")
    {
        const auto source = corpusFile(relativePath);
        if (!source)
            return {};
        const fs::path copy = folder / name;
        fs::copy_file(*source, copy);
        fs::permissions(copy, fs::perms(0644));
        return copy;
    }

    fs::path handMade(const std::vector<std::uint8_t>& bytes, const std::string& name = "image.dll")
    {
        const fs::path path = folder / name;
        writeBytes(path, bytes);
        return path;
    }

    // A failed run: the status, a "petran: " line saying `messagePart`, and the file as it was.
    void expectRefused(const ProcessResult& result, int status, const std::string& messagePart, const fs::path& file,
                       const FileState& before)
    {
        EXPECT_EQ(result.status, status) << describe(result);
        EXPECT_NE(result.err.find("petran: "), std::string::npos) << describe(result);
        EXPECT_NE(result.err.find(messagePart), std::string::npos) << "expected \"" << messagePart << "\"\n" << describe(result);
        const FileState after = snapshot(file);
        EXPECT_EQ(after.bytes, before.bytes) << "the file was changed";
        EXPECT_TRUE(sameTime(after.modified, before.modified)) << "the modification time was changed";
        EXPECT_EQ(after.mode, before.mode);
    }

    void expectNoLeftovers(const std::vector<std::string>& expected)
    {
        EXPECT_EQ(folder.names(), expected) << "a temporary file was left behind";
    }

    ScratchFolder folder;
};

#define SKIP_WITHOUT_CORPUS(path)                                                                          \
    do {                                                                                                   \
        if ((path).empty())                                                                                \
            GTEST_SKIP() << "corpus image not found under " QUARNEL_CORPUS_DIR "; this test needs the real images"; \
    } while (false)

const std::vector<std::uint8_t> kNotAnImage = [] {
    std::vector<std::uint8_t> text;
    for (int i = 0; i < 20; ++i)
        for (char c : std::string("This is a text file, not a Symbian image.\n"))
            text.push_back(static_cast<std::uint8_t>(c));
    return text;
}();

// ---- The command line -------------------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> options; // the file comes after them
    std::string messagePart;
};
void PrintTo(const UsageCase& testCase, std::ostream* os) { *os << testCase.messagePart; }


class UsageErrorTest : public PetranTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrorTest, RefusesWithStatus2AndLeavesTheFile)
{
    const fs::path file = handMade(kNotAnImage);
    const FileState before = snapshot(file);
    std::vector<std::string> args = GetParam().options;
    args.push_back(file.string());
    const ProcessResult result = petran(args);
    expectRefused(result, kUsageError, GetParam().messagePart, file, before);
    // Standard error is a pipe here, not a terminal: no hint for a person.
    EXPECT_EQ(result.err.find("petran --help"), std::string::npos) << describe(result);
    expectNoLeftovers({"image.dll"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    testing::Values(UsageCase{{"-heap", "100000", "4MB"}, "\"4MB\" is not a valid maximum heap size"},
                    UsageCase{{"-heap", "-1", "4000000"}, "\"-1\" is not a valid minimum heap size"},
                    UsageCase{{"-heap", "100000", "+4000000"}, "\"+4000000\""},
                    UsageCase{{"-heap", "100000", "4000000 -nocompress"}, "\"4000000 -nocompress\""},
                    UsageCase{{"-heap", "100000", " 4000000"}, "\" 4000000\""},
                    UsageCase{{"-heap", "100000", ""}, "\"\" is not a valid maximum heap size"},
                    UsageCase{{"-heap", "100000", "2147483648"}, "\"2147483648\""},
                    UsageCase{{"-heap", "100000", "0x80000000"}, "\"0x80000000\""},
                    UsageCase{{"-heap", "4000000", "100000"}, "below the minimum"},
                    UsageCase{{"-compress", "-compressionmethod", "zip"}, "\"zip\" is not a compression method"},
                    UsageCase{{"-compress", "-nocompress"}, "cannot be used together"},
                    UsageCase{{"-compresss"}, "unknown option \"-compresss\""},
                    UsageCase{{}, "no operation given"}));

TEST_F(PetranTest, WithoutArgumentsPrintsTheUsageAsAnError)
{
    const ProcessResult result = petran({});
    EXPECT_EQ(result.status, kUsageError);
    EXPECT_NE(result.err.find("Usage:"), std::string::npos) << describe(result);
}

TEST_F(PetranTest, HelpPrintsTheUsage)
{
    for (const char* option : {"-h", "--help"}) {
        const ProcessResult result = petran({option});
        EXPECT_EQ(result.status, 0) << describe(result);
        EXPECT_NE(result.out.find("petran -heap MIN MAX IN [OUT]"), std::string::npos) << describe(result);
        EXPECT_NE(result.out.find("Exit status:"), std::string::npos);
    }
}

// ---- Files that are not images -------------------------------------------------------------------

struct BadFileCase {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
void PrintTo(const BadFileCase& testCase, std::ostream* os) { *os << testCase.name; }


class NotAnImageTest : public PetranTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(NotAnImageTest, IsRefusedByEveryRewritingOperation)
{
    const std::vector<std::vector<std::string>> operations{
        {"-heap", "100000", "4000000"}, {"-nocompress"}, {"-compress", "-compressionmethod", "deflate"},
        {"-compress", "-compressionmethod", "bytepair"}};
    const fs::path file = handMade(GetParam().bytes);
    const FileState before = snapshot(file);
    for (std::vector<std::string> args : operations) {
        args.push_back(file.string());
        SCOPED_TRACE(args.front());
        expectRefused(petran(args), kInvalidImage, file.string() + ": ", file, before);
    }
    expectNoLeftovers({"image.dll"});
}

INSTANTIATE_TEST_SUITE_P(Cases, NotAnImageTest,
                         testing::Values(BadFileCase{"Text", kNotAnImage}, BadFileCase{"Empty", {}},
                                         BadFileCase{"ZerosTheSizeOfAHeader", std::vector<std::uint8_t>(0x9C, 0)},
                                         BadFileCase{"EpocSignatureOnly",
                                                     {0x79, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'E', 'P', 'O', 'C'}}),
                         [](const auto& testCase) { return testCase.param.name; });

struct DamagedImageCase {
    std::string name;
    std::string corpusPath;
    std::size_t keepBytes; // 0: the whole file
    int status;
};
void PrintTo(const DamagedImageCase& testCase, std::ostream* os) { *os << testCase.name; }


class DamagedImageTest : public PetranTest, public testing::WithParamInterface<DamagedImageCase> {};

TEST_P(DamagedImageTest, IsRefusedAndLeftAsItWas)
{
    const fs::path file = copyFromCorpus(GetParam().corpusPath);
    SKIP_WITHOUT_CORPUS(file);
    if (GetParam().keepBytes != 0)
        fs::resize_file(file, GetParam().keepBytes);
    const FileState before = snapshot(file);
    expectRefused(petran({"-heap", "100000", "4000000", file.string()}), GetParam().status, file.string() + ": ", file,
                  before);
    expectRefused(petran({"-nocompress", file.string()}), GetParam().status, file.string() + ": ", file, before);
    expectNoLeftovers({"image.dll"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedImageTest,
    testing::Values(DamagedImageCase{"TruncatedInTheHeader", kUncompressedDll, 0x80, kInvalidImage},
                    DamagedImageCase{"TruncatedInTheBody", kUncompressedDll, 1000, kInvalidImage},
                    DamagedImageCase{"TruncatedDeflateStream", kDeflateExe, 2000, kInvalidImage},
                    DamagedImageCase{"TruncatedBytePairBlock", kBytePairExe, 600, kInvalidImage},
                    DamagedImageCase{"UncompressedButLabelledDeflate", "eka2l1/nokiaDefaltedTemp.seg", 0, kInvalidImage},
                    DamagedImageCase{"LineEndingsConverted", "symbiandump_mw1/recupgrade_armv5_rel.dll", 0, kInvalidImage},
                    DamagedImageCase{"PreSymbian9", "eka2l1/vibractrl_v80.dll", 0, kUnsupportedImage}),
    [](const auto& testCase) { return testCase.param.name; });

// ---- Files that can't be read or replaced --------------------------------------------------------

TEST_F(PetranTest, AMissingFileIsReported)
{
    const std::string missing = (folder / "missing.dll").string();
    const ProcessResult result = petran({"-heap", "100000", "4000000", missing});
    EXPECT_EQ(result.status, kFileError) << describe(result);
    EXPECT_NE(result.err.find("petran: cannot open \"" + missing + "\": No such file or directory"), std::string::npos)
        << describe(result);
    expectNoLeftovers({});
}

TEST_F(PetranTest, AFolderIsNotAFile)
{
    const ProcessResult result = petran({"-nocompress", folder.path().string()});
    EXPECT_EQ(result.status, kFileError) << describe(result);
    EXPECT_NE(result.err.find("is a folder"), std::string::npos) << describe(result);
}

TEST_F(PetranTest, AFileOver64MiBIsRefusedBeforeItIsRead)
{
    const fs::path file = folder / "huge.dll";
    writeBytes(file, kNotAnImage);
    fs::resize_file(file, 64u * 1024u * 1024u + 1u); // sparse: no disk space used
    const FileState before = snapshot(file);
    // A limit on the address space far below the file's size shows it is never read whole.
    ProcessOptions options;
#if !defined(__SANITIZE_ADDRESS__)
    options.addressLimit = 512u * 1024u * 1024u;
#endif
    expectRefused(petran({"-heap", "100000", "4000000", file.string()}, options), kFileError, "too large", file, before);
}

TEST_F(PetranTest, AReadOnlyImageIsRefusedEvenForRoot)
{
    const fs::path file = copyFromCorpus(kUncompressedDll);
    SKIP_WITHOUT_CORPUS(file);
    fs::permissions(file, fs::perms(0444));
    const FileState before = snapshot(file);
    expectRefused(petran({"-heap", "100000", "4000000", file.string()}), kFileError, "is read-only", file, before);
    expectNoLeftovers({"image.dll"});
}

TEST_F(PetranTest, AnImageInAFolderThatIsNotWritableIsLeftAsItWas)
{
    const fs::path file = copyFromCorpus(kUncompressedDll);
    SKIP_WITHOUT_CORPUS(file);
    // The file itself may be written; only the folder refuses the new file beside it.
    fs::permissions(file, fs::perms(0666));
    ProcessOptions options;
    if (::geteuid() == 0) {
        options.user = kNobody; // root would ignore the folder's permission bits
        fs::permissions(folder.path(), fs::perms(0755));
    } else {
        fs::permissions(folder.path(), fs::perms(0555));
        if (::access(folder.path().c_str(), W_OK) == 0)
            GTEST_SKIP() << "this user may write a read-only folder; cannot test the refusal";
    }
    const FileState before = snapshot(file);
    const ProcessResult result = petran({"-heap", "100000", "4000000", file.string()}, options);
    if (result.status == 123 || result.status == 124)
        GTEST_SKIP() << "cannot run petran as an unprivileged user (status " << result.status << ")";
    expectRefused(result, kFileError, "cannot create a new file in the folder", file, before);
    expectNoLeftovers({"image.dll"});
}

TEST_F(PetranTest, AnOutputFileInAMissingFolderLeavesTheInputAlone)
{
    const fs::path file = copyFromCorpus(kUncompressedDll);
    SKIP_WITHOUT_CORPUS(file);
    const FileState before = snapshot(file);
    expectRefused(petran({"-heap", "100000", "4000000", file.string(), (folder / "no" / "out.dll").string()}), kFileError,
                  "cannot create a new file", file, before);
    expectNoLeftovers({"image.dll"});
}

TEST_F(PetranTest, AWriteThatFailsHalfWayRemovesTheNewFile)
{
    const fs::path file = copyFromCorpus(kDeflateExe);
    SKIP_WITHOUT_CORPUS(file);
    const FileState before = snapshot(file);
    // The uncompressed image is larger than the compressed one, so its write hits the limit.
    ProcessOptions options;
    options.fileSizeLimit = before.bytes.size();
    expectRefused(petran({"-nocompress", file.string()}, options), kFileError, "cannot write the new", file, before);
    expectNoLeftovers({"image.dll"});
}

TEST_F(PetranTest, RunningOutOfMemoryIsAMessageAndAStatus)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit this test sets";
#else
    // Under the size bound, but more than the address space the child may use.
    const fs::path file = folder / "large.dll";
    writeBytes(file, kNotAnImage);
    fs::resize_file(file, 60u * 1024u * 1024u);
    const FileState before = snapshot(file);
    ProcessOptions options;
    options.addressLimit = 40u * 1024u * 1024u;
    expectRefused(petran({"-heap", "100000", "4000000", file.string()}, options), kInternalError, "out of memory", file,
                  before);
#endif
}

// ---- Successful rewrites -------------------------------------------------------------------------

struct HeapChangeCase {
    const char* corpusPath;
    bool isDll; // DLLs take the change, with a warning that it has no effect
};
void PrintTo(const HeapChangeCase& testCase, std::ostream* os) { *os << testCase.corpusPath; }


class HeapChangeTest : public PetranTest, public testing::WithParamInterface<HeapChangeCase> {};

TEST_P(HeapChangeTest, ChangesOnlyTheHeapFieldsAndTheHeaderCrc)
{
    const fs::path file = copyFromCorpus(GetParam().corpusPath);
    SKIP_WITHOUT_CORPUS(file);
    fs::permissions(file, fs::perms(0640));
    const FileState before = snapshot(file);

    const ProcessResult result = petran({"-heap", "100000", "4000000", file.string()});
    ASSERT_EQ(result.status, 0) << describe(result);
    if (GetParam().isDll)
        EXPECT_TRUE(result.err.starts_with("warning: " + file.string() + ": ")) << describe(result);
    else
        EXPECT_EQ(result.err, "");

    const FileState after = snapshot(file);
    ASSERT_EQ(after.bytes.size(), before.bytes.size());
    EXPECT_EQ(readU32(after.bytes, 0x38), 100000u);
    EXPECT_EQ(readU32(after.bytes, 0x3C), 4000000u);
    for (std::size_t i = 0; i < after.bytes.size(); ++i) {
        const bool mayChange = (i >= 0x14 && i < 0x18) || (i >= 0x38 && i < 0x40);
        if (!mayChange) {
            ASSERT_EQ(after.bytes[i], before.bytes[i]) << "byte " << i << " changed";
        }
    }
    EXPECT_NE(readU32(after.bytes, 0x14), readU32(before.bytes, 0x14)) << "the header CRC must follow the change";
    EXPECT_TRUE(isLater(after.modified, before.modified));
    EXPECT_EQ(after.mode, mode_t{0640});
    expectNoLeftovers({"image.dll"});

    // What the tool wrote, it reads again as a valid image.
    const ProcessResult dump = petran({"-dump", file.string()});
    EXPECT_EQ(dump.status, 0) << describe(dump);
}

INSTANTIATE_TEST_SUITE_P(EachCompression, HeapChangeTest, testing::Values(HeapChangeCase{kUncompressedDll, true}, HeapChangeCase{kDeflateExe, false},
                                         HeapChangeCase{kBytePairExe, false}));

TEST_F(PetranTest, EveryRewriteMovesTheModificationTimeEvenWithinTheSameSecond)
{
    const fs::path file = copyFromCorpus(kUncompressedDll);
    SKIP_WITHOUT_CORPUS(file);
    struct timespec previous = snapshot(file).modified;
    for (const char* heapMax : {"4000000", "4000000", "5000000", "5000000"}) {
        const ProcessResult result = petran({"-heap", "100000", heapMax, file.string()});
        ASSERT_EQ(result.status, 0) << describe(result);
        const struct timespec now = snapshot(file).modified;
        EXPECT_TRUE(isLater(now, previous)) << "no visible change after -heap 100000 " << heapMax;
        previous = now;
    }
}

TEST_F(PetranTest, ATimeAheadOfTheClockIsStillMovedForward)
{
    // Stands for a file system that would store the new file with the old time.
    const fs::path file = copyFromCorpus(kUncompressedDll);
    SKIP_WITHOUT_CORPUS(file);
    struct timespec ahead {};
    ::clock_gettime(CLOCK_REALTIME, &ahead);
    ahead.tv_sec += 2;
    ahead.tv_nsec = 0;
    setModificationTime(file, ahead);
    ASSERT_EQ(petran({"-heap", "100000", "4000000", file.string()}).status, 0);
    EXPECT_TRUE(isLater(snapshot(file).modified, ahead));
}

TEST_F(PetranTest, ASymbolicLinkIsFollowedAndStaysALink)
{
    const fs::path file = copyFromCorpus(kUncompressedDll);
    SKIP_WITHOUT_CORPUS(file);
    fs::create_symlink("image.dll", folder / "link.dll");
    const FileState before = snapshot(file);

    const ProcessResult result = petran({"-heap", "100000", "4000000", (folder / "link.dll").string()});
    ASSERT_EQ(result.status, 0) << describe(result);
    EXPECT_TRUE(fs::is_symlink(folder / "link.dll"));
    EXPECT_EQ(fs::read_symlink(folder / "link.dll"), "image.dll");
    const FileState after = snapshot(file);
    EXPECT_EQ(readU32(after.bytes, 0x3C), 4000000u);
    EXPECT_TRUE(isLater(after.modified, before.modified));
    expectNoLeftovers({"image.dll", "link.dll"});
}

TEST_F(PetranTest, WithAnOutputFileTheInputStaysAsItIs)
{
    const fs::path file = copyFromCorpus(kUncompressedDll);
    SKIP_WITHOUT_CORPUS(file);
    const FileState before = snapshot(file);
    const fs::path out = folder / "out.dll";

    ProcessResult result = petran({"-heap", "100000", "4000000", file.string(), out.string()});
    ASSERT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(snapshot(file).bytes, before.bytes);
    EXPECT_TRUE(sameTime(snapshot(file).modified, before.modified));
    const FileState written = snapshot(out);
    EXPECT_EQ(readU32(written.bytes, 0x3C), 4000000u);

    // An existing output file is replaced and keeps its permission bits.
    fs::permissions(out, fs::perms(0600));
    result = petran({"-heap", "100000", "5000000", file.string(), out.string()});
    ASSERT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(readU32(snapshot(out).bytes, 0x3C), 5000000u);
    EXPECT_EQ(snapshot(out).mode, mode_t{0600});
    EXPECT_TRUE(isLater(snapshot(out).modified, written.modified));
    EXPECT_EQ(snapshot(file).bytes, before.bytes);
    expectNoLeftovers({"image.dll", "out.dll"});
}

// ---- Changing the compression -------------------------------------------------------------------

constexpr std::uint32_t kDeflateType = 0x101F7AFC;
constexpr std::uint32_t kBytePairType = 0x102822AA;

struct ConversionCase {
    std::string name;
    const char* corpusPath;
    std::vector<std::string> options;
    std::uint32_t compressionType;
};
void PrintTo(const ConversionCase& testCase, std::ostream* os) { *os << testCase.name; }


class ConversionTest : public PetranTest, public testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, WritesTheAskedFormWithTheSameBody)
{
    const fs::path file = copyFromCorpus(GetParam().corpusPath);
    SKIP_WITHOUT_CORPUS(file);
    const FileState before = snapshot(file);
    const fs::path reference = folder / "reference.dll";
    ASSERT_EQ(petran({"-nocompress", file.string(), reference.string()}).status, 0);

    std::vector<std::string> args = GetParam().options;
    args.push_back(file.string());
    const ProcessResult result = petran(args);
    ASSERT_EQ(result.status, 0) << describe(result);
    const FileState after = snapshot(file);
    EXPECT_TRUE(isLater(after.modified, before.modified));
    EXPECT_EQ(readU32(after.bytes, 0x1C), GetParam().compressionType);

    // The header changes only in the compression field and the CRC.
    const std::size_t headerSize = readU32(before.bytes, 0x64);
    ASSERT_GE(after.bytes.size(), headerSize);
    for (std::size_t i = 0; i < headerSize; ++i) {
        if ((i < 0x14 || i >= 0x18) && (i < 0x1C || i >= 0x20)) {
            ASSERT_EQ(after.bytes[i], before.bytes[i]) << "header byte " << i << " changed";
        }
    }
    // These SDK-built images come back byte for byte when written again in their own form.
    if (readU32(before.bytes, 0x1C) == GetParam().compressionType) {
        EXPECT_EQ(after.bytes, before.bytes);
    }

    const fs::path decoded = folder / "decoded.dll";
    ASSERT_EQ(petran({"-nocompress", file.string(), decoded.string()}).status, 0);
    EXPECT_EQ(readBytes(decoded), readBytes(reference)) << "the body is not the same";
    expectNoLeftovers({"decoded.dll", "image.dll", "reference.dll"});
}

std::vector<ConversionCase> conversionCases()
{
    const std::vector<std::pair<std::string, const char*>> sources{
        {"Uncompressed", kUncompressedDll}, {"Deflate", kDeflateExe}, {"BytePair", kBytePairExe}};
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::uint32_t>> targets{
        {"ToNone", {"-nocompress"}, 0},
        {"ToDeflate", {"-compress", "-compressionmethod", "deflate"}, kDeflateType},
        {"ToBytePair", {"-compress", "-compressionmethod", "bytepair"}, kBytePairType}};
    std::vector<ConversionCase> cases;
    for (const auto& [sourceName, path] : sources)
        for (const auto& [targetName, options, type] : targets)
            cases.push_back(ConversionCase{sourceName + targetName, path, options, type});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllForms, ConversionTest, testing::ValuesIn(conversionCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// ---- -dump ---------------------------------------------------------------------------------------

TEST_F(PetranTest, DumpPrintsTheHeaderAndTheVerdict)
{
    const fs::path file = copyFromCorpus(kDeflateExe);
    SKIP_WITHOUT_CORPUS(file);
    const ProcessResult valid = petran({"-dump", file.string()});
    EXPECT_EQ(valid.status, 0) << describe(valid);
    EXPECT_FALSE(valid.out.empty());

    fs::resize_file(file, 2000);
    const ProcessResult invalid = petran({"-dump", file.string()});
    EXPECT_EQ(invalid.status, kInvalidImage) << describe(invalid);
    EXPECT_FALSE(invalid.out.empty());
    EXPECT_NE(valid.out, invalid.out);
}

} // namespace
} // namespace petran::test
