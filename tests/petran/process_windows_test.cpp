// The built petran.exe on Windows: names beyond the code page in its arguments and in what it
// shows, a file another program holds, and what a console shows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <windows.h>

#include "e32/operations.h"
#include "support/win32.h"
#include "test_support.h"

namespace petran::test {
namespace {

namespace fs = std::filesystem;
namespace win32 = quarnel::test::win32;

constexpr int kFileError = 4;

ProcessResult petran(const std::vector<std::string>& args)
{
    return runProcess(PETRAN_EXECUTABLE, args);
}

const std::string kWideName = reinterpret_cast<const char*>(u8"Жук 日本.exe");

TEST(WideNames, ReachTheToolAndComeBackInItsMessages)
{
    ScratchFolder folder;
    const fs::path path = folder.path() / fs::path(u8"Жук 日本.exe");
    const std::vector<std::uint8_t> image = Fixture().bytes();
    writeBytes(path, image);

    const ProcessResult result = petran({"-compress", "-compressionmethod", "deflate", path.string()});
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readBytes(path), e32::changeCompression(image, e32::Compression::Deflate).file);
    EXPECT_EQ(folder.names(), std::vector<std::string>{kWideName});

    // Through a pipe the message is UTF-8, as the desktop program reads it.
    const std::string missing = (folder.path() / fs::path(u8"Жук 日本 missing.exe")).string();
    const ProcessResult refused = petran({"-nocompress", missing});
    EXPECT_EQ(refused.status, kFileError);
    EXPECT_NE(refused.err.find("cannot open \"" + missing + "\": No such file or folder"), std::string::npos)
        << describe(refused);
}

// The \\?\ form, which paths longer than 260 characters need, takes only backslashes and is used
// as written: petran's files beside the image must be named that way too.
TEST(ExtendedPaths, AreRewrittenInPlaceAndWrittenToAsGiven)
{
    ScratchFolder folder;
    const std::wstring root = L"\\\\?\\" + fs::absolute(folder.path()).make_preferred().wstring();
    // Two folder names of 150 characters take the image's path past 260.
    const std::wstring deep = root + L"\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e');
    ASSERT_TRUE(CreateDirectoryW((root + L"\\" + std::wstring(150, L'd')).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    const std::vector<std::uint8_t> image = Fixture().bytes();
    const std::vector<std::uint8_t> deflated = e32::changeCompression(image, e32::Compression::Deflate).file;
    const struct {
        const char* what;
        std::wstring folder;
    } cases[] = {{"short", root}, {"past 260 characters", deep}};
    for (const auto& place : cases) {
        SCOPED_TRACE(place.what);
        const fs::path in = place.folder + L"\\image.exe";
        const fs::path out = place.folder + L"\\" + fs::path(u8"Жук.exe").wstring();
        writeBytes(in, image);
        const std::string inText = reinterpret_cast<const char*>(in.u8string().c_str());
        const std::string outText = reinterpret_cast<const char*>(out.u8string().c_str());

        ProcessResult result = petran({"-compressionmethod", "deflate", inText});
        EXPECT_EQ(result.status, 0) << describe(result);
        EXPECT_EQ(readBytes(in), deflated);
        result = petran({"-nocompress", inText, outText});
        EXPECT_EQ(result.status, 0) << describe(result);
        EXPECT_EQ(readBytes(out), e32::changeCompression(deflated, e32::Compression::None).file);
        EXPECT_EQ(readBytes(in), deflated);
        fs::remove(in);
        fs::remove(out);
    }
    // std::filesystem's remove_all does not walk \\?\ paths.
    EXPECT_TRUE(RemoveDirectoryW(deep.c_str()));
    EXPECT_TRUE(RemoveDirectoryW((root + L"\\" + std::wstring(150, L'd')).c_str()));
}

// Windows hands a program one command line, which its startup code splits again: quotes and
// backslashes must survive the round trip, and any character the arguments hold.
TEST(Arguments, ArriveExactlyAsGiven)
{
    for (const std::string value : {"4 MB", "\"4\"", "4\\", "4\\\\\"x", "\\\\server\\\"x y", "\t4 ",
                                    reinterpret_cast<const char*>(u8"4 Жук 日本")}) {
        SCOPED_TRACE(value);
        const ProcessResult result = petran({"-heap", "100000", value, "image.dll"});
        EXPECT_EQ(result.status, 2) << describe(result);
        // Shown with its control characters escaped, and otherwise as typed.
        const std::string shown = value == "\t4 " ? "\\t4 " : value;
        EXPECT_NE(result.err.find("\"" + shown + "\" is not a valid maximum heap size"), std::string::npos)
            << describe(result);
    }
}

TEST(StreamNames, AreNotWritten)
{
    // "image.dll:more" names a stream of image.dll on NTFS; a new file beside it would be a stream
    // of its own name's first part.
    ScratchFolder folder;
    const fs::path path = folder / "image.dll";
    writeBytes(path, Fixture().bytes());
    const FileState before = snapshot(path);
    const ProcessResult result = petran({"-nocompress", path.string() + ":more"});
    EXPECT_EQ(result.status, kFileError) << describe(result);
    EXPECT_EQ(snapshot(path).bytes, before.bytes);
    EXPECT_EQ(snapshot(path).modified, before.modified);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image.dll"});
}

TEST(HeldFile, IsWaitedForAWhile)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds held;
        int status;
    };
    // Shorter than the tool's patience (about two seconds), and far longer.
    for (const Case& c : {Case{"for a moment", std::chrono::milliseconds(500), 0},
                          Case{"too long", std::chrono::milliseconds(8000), kFileError}}) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const fs::path path = folder / "image.dll";
        writeBytes(path, Fixture().bytes());
        const FileState before = snapshot(path);

        // Not shared with anybody, as a virus scanner may hold a file it looks at.
        win32::Handle held(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        std::thread release([&] {
            std::this_thread::sleep_for(c.held);
            held.reset();
        });
        const ProcessResult result = petran({"-compress", "-compressionmethod", "bytepair", path.string()});
        release.join();

        EXPECT_EQ(result.status, c.status) << describe(result);
        if (c.status == 0) {
            EXPECT_NE(readBytes(path), before.bytes);
        } else {
            EXPECT_NE(result.err.find("Another program is using it"), std::string::npos) << describe(result);
            EXPECT_EQ(snapshot(path).bytes, before.bytes);
            EXPECT_EQ(snapshot(path).modified, before.modified);
        }
        EXPECT_EQ(folder.names(), std::vector<std::string>{"image.dll"});
    }
}

// What a console shows of petran's output, or a reason to skip.
std::string onAConsole(const std::vector<std::string>& args)
{
    std::vector<std::string> command{"capture", PETRAN_EXECUTABLE};
    command.insert(command.end(), args.begin(), args.end());
    const ProcessResult shown = runProcess(PETRAN_CONSOLE_HELPER, command);
    if (shown.status == 5)
        return {};
    EXPECT_EQ(shown.status, 0) << describe(shown);
    return shown.out;
}

constexpr const char* kNoScreen =
    "this console keeps no screen to read back (Wine without a display: run the tests under xvfb-run)";

TEST(Console, ShowsWideNames)
{
    ScratchFolder folder;
    const std::string missing = (folder.path() / fs::path(u8"Жук 日本.exe")).string();
    const std::string shown = onAConsole({"-nocompress", missing});
    if (shown.empty())
        GTEST_SKIP() << kNoScreen;
    EXPECT_NE(shown.find("status 4\n"), std::string::npos) << shown;
    // Each character as itself, whatever the console's code page; wide ones may take two cells.
    for (const char8_t* part : {u8"Жук", u8"日", u8"本"})
        EXPECT_NE(shown.find(reinterpret_cast<const char*>(part)), std::string::npos) << shown;
    EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
}

// The hint to read the usage is for a person at a console; a program that reads petran's errors
// through a pipe (the desktop program's log) never gets it.
TEST(UsageHint, ShownOnATerminalOnly)
{
    const std::vector<std::string> args{"-heap", "100000", "4MB", "image.dll"};
    const std::string shown = onAConsole(args);
    if (shown.empty())
        GTEST_SKIP() << kNoScreen;
    EXPECT_NE(shown.find("\"4MB\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("Run \"petran --help\" for the usage."), std::string::npos) << shown;

    const ProcessResult piped = petran(args);
    EXPECT_NE(piped.err.find("\"4MB\""), std::string::npos) << describe(piped);
    EXPECT_EQ(piped.err.find("petran --help"), std::string::npos) << describe(piped);
}

} // namespace
} // namespace petran::test
