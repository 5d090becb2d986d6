// The built petran, run as the desktop program runs it: exit statuses, messages on standard
// error, and what happens to the user's file. The images are made by the test fixture, so no real
// images are needed; the real ones are tried by the library's corpus suites.
#include <gtest/gtest.h>

#include <chrono>

#include "system_facts.h"
#include "test_support.h"

#ifndef _WIN32
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>
#endif

#include "e32/byte_io.h"
#include "e32/compression.h"
#include "e32/operations.h"

#include <functional>

namespace petran::test {
namespace {

namespace fs = std::filesystem;

// Statuses the tool documents in its usage text.
constexpr int kInvalidImage = 1;
constexpr int kUsageError = 2;
constexpr int kUnsupportedImage = 3;
constexpr int kFileError = 4;
// Running out of memory ends with this status, as RunningOutOfMemoryIsAMessageAndAStatus expects.
constexpr int kInternalError = 5;

// Always the shipped program, never the build with test pauses; `options` can set limits or
// another user for the child.
ProcessResult petran(const std::vector<std::string>& args, const ProcessOptions& options = {})
{
    return runProcess(PETRAN_EXECUTABLE, args, options);
}

// Every file a test makes goes into its own ScratchFolder, so expectNoLeftovers can check the
// whole listing of that folder.
class PetranTest : public testing::Test {
protected:
    // The fixture image in the given form, written into the scratch folder.
    fs::path image(e32::Compression form = e32::Compression::None, ImageKind kind = ImageKind::Exe)
    {
        // The fixture's bytes in the asked compression, written under handMade's default name
        // image.dll.
        const fs::path path = handMade(Fixture(kind).bytes(form));
        // A fixed mode, so tests that compare the mode before and after start from a known one.
        fs::permissions(path, fs::perms(0644));
        return path;
    }

    fs::path handMade(const std::vector<std::uint8_t>& bytes, const std::string& name = "image.dll")
    {
        // Every test file lands in the scratch folder; with the default name, the only listing
        // expected afterwards is {"image.dll"}.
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
        EXPECT_NE(result.err.find(messagePart), std::string::npos) << "expected \"" << messagePart << "\"\n"
                                                                   << describe(result);
        // Bytes, modification time and mode are all compared: equal bytes alone would not show
        // that the file was left unreplaced, since a rewrite with the same content still moves the
        // time.
        const FileState after = snapshot(file);
        EXPECT_EQ(after.bytes, before.bytes) << "the file was changed";
        EXPECT_EQ(after.modified, before.modified) << "the modification time was changed";
        EXPECT_EQ(after.mode, before.mode);
    }

    void expectNoLeftovers(const std::vector<std::string>& expected)
    {
        // Any extra name is a temporary file petran made beside the target and did not remove.
        EXPECT_EQ(folder.names(), expected) << "a temporary file was left behind";
    }

    ScratchFolder folder;
};

// Twenty copies of a 42-byte line, 840 bytes of plain text that cannot pass for an image.
const std::vector<std::uint8_t> kNotAnImage = [] {
    std::vector<std::uint8_t> text;
    for (int i = 0; i < 20; ++i)
        for (char c : std::string("This is a text file, not a Symbian image.\n"))
            text.push_back(static_cast<std::uint8_t>(c));
    return text;
}();

// ---- The command line -------------------------------------------------------------------------

struct UsageCase {
    // The test appends the file last, so each case lists only the options that come before it.
    std::vector<std::string> options; // the file comes after them
    std::string messagePart;
};
// googletest uses this to show the case in failure messages instead of a dump of its bytes.
void PrintTo(const UsageCase& testCase, std::ostream* os)
{
    *os << testCase.messagePart;
}

class UsageErrorTest : public PetranTest, public testing::WithParamInterface<UsageCase> {};

// The file is text, which valid operations refuse with status 1; getting status 2 instead shows
// the command line is rejected before the file is read.
TEST_P(UsageErrorTest, RefusesWithStatus2AndLeavesTheFile)
{
    const fs::path file = handMade(kNotAnImage);
    const FileState before = snapshot(file);
    // A copy, since the parameter is const and the file path must be appended.
    std::vector<std::string> args = GetParam().options;
    args.push_back(file.string());
    const ProcessResult result = petran(args);
    expectRefused(result, kUsageError, GetParam().messagePart, file, before);
    // Standard error is a pipe here, not a terminal: no hint for a person.
    EXPECT_EQ(result.err.find("petran --help"), std::string::npos) << describe(result);
    expectNoLeftovers({"image.dll"});
}

// Each message part quotes the value as given, so the tool must echo it unchanged: a leading sign,
// a space, trailing words, an empty string and values it cannot hold are all refused the same way.
// "-co" is a prefix of both -compress and -compressionmethod, hence ambiguous.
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
                    UsageCase{{"-fixed", "-moving"}, "cannot be used together"},
                    UsageCase{{"-compressionmetod", "bytepair"}, "unknown option \"-compressionmetod\""},
                    UsageCase{{"-co"}, "\"-co\" is ambiguous"},
                    UsageCase{{"-v", "-dump"}, "-v belongs with options that change the image"}));

TEST_F(PetranTest, WithoutArgumentsPrintsTheUsageAsAnError)
{
    // With nothing at all, the usage goes to standard error with the usage-error status.
    const ProcessResult result = petran({});
    EXPECT_EQ(result.status, kUsageError);
    EXPECT_NE(result.err.find("Usage:"), std::string::npos) << describe(result);
}

TEST_F(PetranTest, HelpPrintsTheUsage)
{
    // Asked for, the usage goes to standard output with status 0; both spellings are tried.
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
void PrintTo(const BadFileCase& testCase, std::ostream* os)
{
    *os << testCase.name;
}

class NotAnImageTest : public PetranTest, public testing::WithParamInterface<BadFileCase> {};

// Every rewriting operation must check the file before acting, with a message that starts with the
// file's path and ": ".
TEST_P(NotAnImageTest, IsRefusedByEveryRewritingOperation)
{
    const std::vector<std::vector<std::string>> operations{{"-heap", "100000", "4000000"},
                                                           {"-nocompress"},
                                                           {"-compress", "-compressionmethod", "deflate"},
                                                           {"-compress", "-compressionmethod", "bytepair"}};
    const fs::path file = handMade(GetParam().bytes);
    const FileState before = snapshot(file);
    // args is a copy per operation, so pushing the path does not touch `operations`.
    for (std::vector<std::string> args : operations) {
        args.push_back(file.string());
        SCOPED_TRACE(args.front());
        expectRefused(petran(args), kInvalidImage, file.string() + ": ", file, before);
    }
    expectNoLeftovers({"image.dll"});
}

// Case names become test names, so they must stay letters and digits only, as googletest requires.
// The last case is 20 bytes, with EPOC as its last four, at offset 16.
INSTANTIATE_TEST_SUITE_P(Cases, NotAnImageTest,
                         testing::Values(BadFileCase{"Text", kNotAnImage}, BadFileCase{"Empty", {}},
                                         BadFileCase{"ZerosTheSizeOfAHeader", std::vector<std::uint8_t>(0x9C, 0)},
                                         BadFileCase{"EpocSignatureOnly", {0x79, 0, 0, 0x10, 0, 0,   0,   0,   0,  0, 0,
                                                                           0,    0, 0, 0,    0, 'E', 'P', 'O', 'C'}}),
                         [](const auto& testCase) { return testCase.param.name; });

using e32::Compression;

// Takes the bytes by value and keeps the first `size`; callers pass sizes below the current one.
std::vector<std::uint8_t> cutTo(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

struct DamagedImageCase {
    std::string name;
    // Built when the test runs, not when the cases are listed.
    std::function<std::vector<std::uint8_t>()> make;
    int status;
    std::string messagePart;
};
void PrintTo(const DamagedImageCase& testCase, std::ostream* os)
{
    *os << testCase.name;
}

class DamagedImageTest : public PetranTest, public testing::WithParamInterface<DamagedImageCase> {};

// An empty messagePart matches anywhere, since find("") returns 0, so for those cases only the
// status and the file's name are checked.
TEST_P(DamagedImageTest, IsRefusedAndLeftAsItWas)
{
    const fs::path file = handMade(GetParam().make());
    const FileState before = snapshot(file);
    // Both a heap change and a decompression must refuse the file with the case's status.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-heap", "100000", "4000000"}, std::vector<std::string>{"-nocompress"}}) {
        std::vector<std::string> args = options;
        args.push_back(file.string());
        const ProcessResult result = petran(args);
        expectRefused(result, GetParam().status, file.string() + ": ", file, before);
        EXPECT_NE(result.err.find(GetParam().messagePart), std::string::npos) << describe(result);
    }
    // -dump prints the reason as its verdict and ends with the same status.
    const ProcessResult dump = petran({"-dump", file.string()});
    EXPECT_EQ(dump.status, GetParam().status) << describe(dump);
    // The verdict goes to standard output, unlike the refusals above, which go to standard error.
    EXPECT_NE(dump.out.find("Verdict: not valid: "), std::string::npos) << describe(dump);
    EXPECT_NE(dump.out.find(GetParam().messagePart), std::string::npos) << describe(dump);
    expectNoLeftovers({"image.dll"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedImageTest,
    testing::Values(
        DamagedImageCase{"TruncatedInTheHeader", [] { return cutTo(Fixture().bytes(), 0x80); }, kInvalidImage, ""},
        DamagedImageCase{"TruncatedInTheBody", [] { return cutTo(Fixture().bytes(), 0x100); }, kInvalidImage, ""},
        DamagedImageCase{"TruncatedDeflateStream",
                         [] {
                             // The last 8 bytes of the compressed data are dropped, so decoding
                             // runs out before the end.
                             const auto file = Fixture().bytes(Compression::Deflate);
                             return cutTo(file, file.size() - 8);
                         },
                         kInvalidImage, "cannot be decoded"},
        DamagedImageCase{"TruncatedBytePairBlock",
                         [] {
                             const auto file = Fixture().bytes(Compression::BytePair);
                             return cutTo(file, file.size() - 8);
                         },
                         kInvalidImage, "cannot be decoded"},
        DamagedImageCase{"UncompressedButLabelledDeflate",
                         [] {
                             // The header claims deflate while the body is stored plain; the tool
                             // must name this likely cause.
                             Fixture fixture;
                             fixture.header.compressionType = e32::compressionTypeValue(Compression::Deflate);
                             return fixture.bytes();
                         },
                         kInvalidImage, "probably an uncompressed image whose header still says deflate"},
        DamagedImageCase{"LineEndingsConverted",
                         [] {
                             // Each 0x0A byte gets a 0x0D before it, as a text-mode transfer
                             // would; the case needs the fixture to hold at least one 0x0A, or the
                             // file would stay valid.
                             std::vector<std::uint8_t> converted;
                             for (std::uint8_t byte : Fixture().bytes()) {
                                 if (byte == '\n')
                                     converted.push_back('\r');
                                 converted.push_back(byte);
                             }
                             return converted;
                         },
                         kInvalidImage, ""},
        DamagedImageCase{"PreSymbian9Bytepair",
                         [] {
                             // Bytepair came with Symbian 9: no old image can be read with it.
                             std::vector<std::uint8_t> file = quarnel::test::eka1Image();
                             // The word at offset 0x1C of the old-format image is overwritten; the
                             // expected status is unsupported, not invalid.
                             e32::writeU32(file, 0x1C, 0x102822AA);
                             return file;
                         },
                         kUnsupportedImage, "pre-Symbian-9"}),
    [](const auto& testCase) { return testCase.param.name; });

// ---- Files that can't be read or replaced --------------------------------------------------------

TEST_F(PetranTest, AMissingFileIsReported)
{
    const std::string missing = (folder / "missing.dll").string();
    // The path is quoted in the message and followed by the system's reason for the failed open.
    const ProcessResult result = petran({"-heap", "100000", "4000000", missing});
    EXPECT_EQ(result.status, kFileError) << describe(result);
    EXPECT_NE(result.err.find("petran: cannot open \"" + missing + "\": " + kNoSuchFile), std::string::npos)
        << describe(result);
    // Not even a temporary file may appear when the input cannot be opened.
    expectNoLeftovers({});
}

TEST_F(PetranTest, AFolderIsNotAFile)
{
    // The scratch folder itself is given as the file.
    const ProcessResult result = petran({"-nocompress", folder.path().string()});
    EXPECT_EQ(result.status, kFileError) << describe(result);
    EXPECT_NE(result.err.find("is a folder"), std::string::npos) << describe(result);
}

TEST_F(PetranTest, AFileOver64MiBIsRefusedBeforeItIsRead)
{
    const fs::path file = folder / "huge.dll";
    writeBytes(file, kNotAnImage);
    // From 840 bytes to 67,108,865, one byte past 64 MiB; the added bytes read as zeros.
    fs::resize_file(file, 64u * 1024u * 1024u + 1u); // sparse: no disk space used
    const FileState before = snapshot(file);
    // A limit on the address space far below the file's size shows it is never read whole (where
    // there is such a limit).
    ProcessOptions options;
    // No limit under AddressSanitizer or on Windows; there the test shows only the status and
    // message.
    if (!kAddressSanitizer && !kWindows)
        options.addressLimit = 512u * 1024u * 1024u;
    expectRefused(petran({"-heap", "100000", "4000000", file.string()}, options), kFileError, "too large", file,
                  before);
}

TEST_F(PetranTest, AReadOnlyImageIsRefusedEvenForRoot)
{
    const fs::path file = image();
    // On POSIX root can still open a file with mode 0444 for writing, so the refusal must come
    // from the tool checking the mode, not from the open failing.
    fs::permissions(file, fs::perms(0444));
    const FileState before = snapshot(file);
    expectRefused(petran({"-heap", "100000", "4000000", file.string()}), kFileError, "is read-only", file, before);
    expectNoLeftovers({"image.dll"});
}

TEST_F(PetranTest, AnImageInAFolderThatIsNotWritableIsLeftAsItWas)
{
#ifdef _WIN32
    GTEST_SKIP() << "a folder's read-only attribute does not keep new files out on Windows; only an access list does";
#else
    const fs::path file = image();
    // The file itself may be written; only the folder refuses the new file beside it.
    fs::permissions(file, fs::perms(0666));
    ProcessOptions options;
    // The test runs as root here, so root owns the scratch folder, and mode 0755 keeps the
    // unprivileged user from creating files in it while it can still reach the file.
    if (::geteuid() == 0) {
        options.user = kNobody; // root would ignore the folder's permission bits
        fs::permissions(folder.path(), fs::perms(0755));
    } else {
        fs::permissions(folder.path(), fs::perms(0555));
        // Some users may write even a 0555 folder; then the refusal cannot be shown.
        if (::access(folder.path().c_str(), W_OK) == 0)
            GTEST_SKIP() << "this user may write a read-only folder; cannot test the refusal";
    }
    const FileState before = snapshot(file);
    const ProcessResult result = petran({"-heap", "100000", "4000000", file.string()}, options);
    // Statuses 123 and 124 mean the run could not start under the other user, so the test is
    // skipped rather than failed.
    if (result.status == 123 || result.status == 124)
        GTEST_SKIP() << "cannot run petran as an unprivileged user (status " << result.status << ")";
    expectRefused(result, kFileError, "cannot create a new file in the folder", file, before);
    expectNoLeftovers({"image.dll"});
#endif
}

TEST_F(PetranTest, AnOutputFileInAMissingFolderLeavesTheInputAlone)
{
    const fs::path file = image();
    const FileState before = snapshot(file);
    // The output path lies in a folder "no" that does not exist, so the new file cannot be
    // created.
    expectRefused(petran({"-heap", "100000", "4000000", file.string(), (folder / "no" / "out.dll").string()}),
                  kFileError, "cannot create a new file", file, before);
    expectNoLeftovers({"image.dll"});
}

TEST_F(PetranTest, AWriteOverTheFileSizeLimitFailsAndRemovesTheNewFile)
{
    if (kWindows)
        GTEST_SKIP() << "Windows has no limit on the size of the files one process writes, to make a write fail";
    const fs::path file = image(Compression::Deflate);
    const FileState before = snapshot(file);
    // The uncompressed image is larger than the compressed one, so its write hits the limit, set
    // as ulimit -f sets it: the signal that comes with it must not end the run.
    ProcessOptions options;
    // The limit equals the deflate input's size; the decompressed image is larger, so its write
    // goes past the limit.
    options.fileSizeLimit = before.bytes.size();
    const ProcessResult result = petran({"-nocompress", file.string()}, options);
    // Signal 0 means petran ended by itself, not by the signal the limit raises.
    EXPECT_EQ(result.signal, 0) << describe(result);
    expectRefused(result, kFileError, "cannot write the new", file, before);
    // The message must also point at ulimit -f as the cause.
    EXPECT_NE(result.err.find("ulimit -f"), std::string::npos) << describe(result);
    expectNoLeftovers({"image.dll"});
}

TEST_F(PetranTest, AVerboseRewriteWhoseOutputCannotBeWrittenLeavesTheFile)
{
    if (kWindows)
        GTEST_SKIP() << "Windows has no device that refuses every write";
    const fs::path file = image();
    const FileState before = snapshot(file);
    // Standard output on a full disk: status 4 promises that the file is as it was.
    const ProcessResult result = runProcess(
        "/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", PETRAN_EXECUTABLE, "-v", "-compress", file.string()});
    // The shell took the executable as $0 and its arguments as $@, so exec ran petran with
    // standard output on /dev/full, where every write fails; -v made petran write there, and
    // status 4 must follow.
    expectRefused(result, kFileError, "cannot write the output", file, before);
    expectNoLeftovers({"image.dll"});
}

TEST_F(PetranTest, AStandardErrorNobodyReadsAfterTheRewriteDoesNotFailTheRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "a write to a pipe nobody reads fails on Windows, it ends no process";
#else
    const fs::path file = image();
    // The note about the other link is said once the file is in place.
    fs::create_hard_link(file, folder / "link.dll");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // The read end is already closed, so any write to the pipe fails with EPIPE and raises
    // SIGPIPE.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, SIGPIPE goes back to its default, so a write to standard error would end
    // petran unless it guards against that.
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(fds[1], STDERR_FILENO);
        ::execl(PETRAN_EXECUTABLE, PETRAN_EXECUTABLE, "-compress", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    // Ended by a signal here means the broken pipe killed the run.
    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    // The new file must equal the deflate form of the old bytes, which also means -compress
    // without a method uses deflate and the failed write did not spoil the result.
    EXPECT_EQ(readBytes(file), e32::changeCompression(readBytes(folder / "link.dll"), Compression::Deflate).file);
#endif
}

TEST_F(PetranTest, RunningOutOfMemoryIsAMessageAndAStatus)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer needs more address space than the limit this test sets";
    if (kWindows)
        GTEST_SKIP() << "Windows has no limit on one process's address space (only a job's commit limit, which this "
                        "runner does not set)";
    // Under the size bound, but more than the address space the child may use.
    const fs::path file = folder / "large.dll";
    writeBytes(file, kNotAnImage);
    // 60 MiB, 62,914,560 bytes, under the 64 MiB bound, so reading is attempted; the 40 MiB
    // address limit then makes the memory run out.
    fs::resize_file(file, 60u * 1024u * 1024u);
    const FileState before = snapshot(file);
    ProcessOptions options;
    options.addressLimit = 40u * 1024u * 1024u;
    expectRefused(petran({"-heap", "100000", "4000000", file.string()}, options), kInternalError, "out of memory", file,
                  before);
}

// ---- Successful rewrites -------------------------------------------------------------------------
// The library's suites check what each operation does to the bytes; here each action is run once
// through the tool, which must write exactly what the library makes of the file.

constexpr std::size_t kHeapMaxField = 0x3C;

struct ActionCase {
    std::string name;
    Compression form; // of the input
    ImageKind kind;
    std::vector<std::string> options;
    // Maps the input bytes to what the library writes; the test compares the tool's output with
    // its file.
    std::function<e32::Rewritten(std::span<const std::uint8_t>)> expected;
    bool warns;
};
void PrintTo(const ActionCase& testCase, std::ostream* os)
{
    *os << testCase.name;
}

class ActionTest : public PetranTest, public testing::WithParamInterface<ActionCase> {};

TEST_P(ActionTest, WritesWhatTheLibraryMakesOfTheFile)
{
    // Mode 0640 differs from the 0644 that image() sets, so a kept mode is not just the default.
    const fs::path file = image(GetParam().form, GetParam().kind);
    fs::permissions(file, fs::perms(0640));
    const FileState before = snapshot(file);

    std::vector<std::string> args = GetParam().options;
    args.push_back(file.string());
    const ProcessResult result = petran(args);
    ASSERT_EQ(result.status, 0) << describe(result);
    // A warning starts with the file's path; without one, standard error must stay empty.
    if (GetParam().warns)
        EXPECT_TRUE(result.err.starts_with("warning: " + file.string() + ": ")) << describe(result);
    else
        EXPECT_EQ(result.err, "");

    const FileState after = snapshot(file);
    // The expected bytes come from the library applied to the input, so tool and library must
    // agree byte for byte.
    EXPECT_EQ(after.bytes, GetParam().expected(before.bytes).file);
    // The change must be visible, and the modification time must move forward.
    EXPECT_NE(after.bytes, before.bytes);
    EXPECT_GT(after.modified, before.modified);
    EXPECT_EQ(after.mode, before.mode);
    expectNoLeftovers({"image.dll"});

    // What the tool wrote, it reads again as a valid image.
    const ProcessResult dump = petran({"-dump", file.string()});
    EXPECT_EQ(dump.status, 0) << describe(dump);
}

// The same sizes as the command lines below, 100000 and 4000000.
const auto heapChange = [](std::span<const std::uint8_t> f) { return e32::changeHeapSizes(f, 100000, 4000000); };
auto conversionTo(Compression form)
{
    // Captures the target form, so each case gets its own expected conversion.
    return [form](std::span<const std::uint8_t> f) { return e32::changeCompression(f, form); };
}

// The inputs vary in compression and kind, so each of none, deflate and bytepair is read at least
// once, for both an exe and a DLL.
INSTANTIATE_TEST_SUITE_P(
    EachAction, ActionTest,
    testing::Values(
        ActionCase{
            "HeapOfAnExe", Compression::Deflate, ImageKind::Exe, {"-heap", "100000", "4000000"}, heapChange, false},
        // A DLL takes the change, with a warning that it has no effect.
        ActionCase{"HeapOfADll", Compression::None, ImageKind::Dll, {"-heap", "100000", "4000000"}, heapChange, true},
        ActionCase{"Decompress",
                   Compression::BytePair,
                   ImageKind::Exe,
                   {"-nocompress"},
                   conversionTo(Compression::None),
                   false},
        ActionCase{"CompressWithDeflate",
                   Compression::None,
                   ImageKind::Dll,
                   {"-compress", "-compressionmethod", "deflate"},
                   conversionTo(Compression::Deflate),
                   false},
        ActionCase{"CompressWithBytePair",
                   Compression::Deflate,
                   ImageKind::Exe,
                   {"-compress", "-compressionmethod", "bytepair"},
                   conversionTo(Compression::BytePair),
                   false}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(PetranTest, EveryRewriteMovesTheModificationTimeEvenWithinTheSameSecond)
{
    const fs::path file = image();
    FileTime previous = snapshot(file).modified;
    // The repeated values make a run that writes the same bytes, yet its modification time must
    // still move; quick runs fall within one second.
    for (const char* heapMax : {"4000000", "4000000", "5000000", "5000000"}) {
        const ProcessResult result = petran({"-heap", "100000", heapMax, file.string()});
        ASSERT_EQ(result.status, 0) << describe(result);
        const FileTime modified = snapshot(file).modified;
        EXPECT_GT(modified, previous) << "no visible change after -heap 100000 " << heapMax;
        previous = modified;
    }
}

TEST_F(PetranTest, ATimeAheadOfTheClockIsStillMovedForward)
{
    // Stands for a file system that would store the new file with the old time.
    const fs::path file = image();
    // Floored to whole seconds, then two ahead: at a clock of 12.7 s the file gets 14 s, a time
    // the clock has not reached.
    const FileTime ahead = std::chrono::floor<std::chrono::seconds>(now()) + std::chrono::seconds(2);
    setModificationTime(file, ahead);
    ASSERT_EQ(petran({"-heap", "100000", "4000000", file.string()}).status, 0);
    // Taking the clock alone would move such a time back; the tool must move it forward.
    EXPECT_GT(snapshot(file).modified, ahead);
}

TEST_F(PetranTest, ASymbolicLinkIsFollowedAndStaysALink)
{
    if (const auto reason = symbolicLinksUnavailable(folder))
        GTEST_SKIP() << *reason;
    const fs::path file = image();
    // A relative target, checked unchanged after the run.
    fs::create_symlink("image.dll", folder / "link.dll");
    const FileState before = snapshot(file);

    const ProcessResult result = petran({"-heap", "100000", "4000000", (folder / "link.dll").string()});
    ASSERT_EQ(result.status, 0) << describe(result);
    EXPECT_TRUE(fs::is_symlink(folder / "link.dll"));
    EXPECT_EQ(fs::read_symlink(folder / "link.dll"), "image.dll");
    const FileState after = snapshot(file);
    // The max heap field now holds the value given.
    EXPECT_EQ(e32::readU32(after.bytes, kHeapMaxField), 4000000u);
    EXPECT_GT(after.modified, before.modified);
    // No temporary is left, and the link is still a separate name.
    expectNoLeftovers({"image.dll", "link.dll"});
}

TEST_F(PetranTest, WithAnOutputFileTheInputStaysAsItIs)
{
    const fs::path file = image();
    const FileState before = snapshot(file);
    const fs::path out = folder / "out.dll";

    // With an output path given, only the output is written; the input's bytes and time stay.
    ProcessResult result = petran({"-heap", "100000", "4000000", file.string(), out.string()});
    ASSERT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(snapshot(file).bytes, before.bytes);
    EXPECT_EQ(snapshot(file).modified, before.modified);
    const FileState written = snapshot(out);
    EXPECT_EQ(e32::readU32(written.bytes, kHeapMaxField), 4000000u);

    // An existing output file is replaced and keeps its permission bits.
    fs::permissions(out, fs::perms(0600));
    const FileState permitted = snapshot(out);
    result = petran({"-heap", "100000", "5000000", file.string(), out.string()});
    ASSERT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(e32::readU32(snapshot(out).bytes, kHeapMaxField), 5000000u);
    // The mode set before the second run is kept, not replaced by the new file's default.
    EXPECT_EQ(snapshot(out).mode, permitted.mode);
    // The second write must still move the output's time forward.
    EXPECT_GT(snapshot(out).modified, written.modified);
    EXPECT_EQ(snapshot(file).bytes, before.bytes);
    expectNoLeftovers({"image.dll", "out.dll"});
}

// ---- -dump ---------------------------------------------------------------------------------------

// A valid image is printed as the SDK's translator prints it; an invalid one gets our own report,
// which says why.
TEST_F(PetranTest, DumpPrintsTheSdkDumpOrOurVerdict)
{
    const fs::path file = image(Compression::Deflate);
    const ProcessResult valid = petran({"-dump", file.string()});
    // Valid: status 0 and the SDK-style header naming the file in quotes.
    EXPECT_EQ(valid.status, 0) << describe(valid);
    EXPECT_TRUE(valid.out.starts_with("E32ImageFile '" + file.string() + "'\n")) << describe(valid);

    // Dropping the last 8 bytes breaks the deflate data, as in TruncatedDeflateStream.
    fs::resize_file(file, fs::file_size(file) - 8);
    const ProcessResult invalid = petran({"-dump", file.string()});
    EXPECT_EQ(invalid.status, kInvalidImage) << describe(invalid);
    EXPECT_NE(invalid.out.find("Verdict: not valid: "), std::string::npos) << describe(invalid);
}

} // namespace
} // namespace petran::test
