// What replacing a file means on Windows besides what every system shares: names beyond the code
// page, attributes, and other programs that hold the file for a moment.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <windows.h>

#include "petran/atomic_file.h"
#include "support/win32.h"
#include "test_support.h"

namespace petran {
namespace {

namespace fs = std::filesystem;
namespace win32 = quarnel::test::win32;
using test::ScratchFolder;
using test::snapshot;

// Holds `path` open without sharing it with anybody, as a virus scanner may, until `release`.
win32::Handle holdExclusively(const fs::path& path)
{
    // Share mode 0 keeps any other open of the file failing until the handle is closed.
    win32::Handle held(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held.valid())
        throw std::runtime_error("cannot hold " + path.string());
    return held;
}

TEST(WindowsFileTest, AWideNameWorksThroughEveryStep)
{
    ScratchFolder folder;
    // A name with characters outside any single code page.
    const fs::path path = folder.path() / fs::path(u8"Жук 日本.exe");
    const std::string file = path.string(); // UTF-8, as petran's paths are
    test::writeBytes(path, {1, 2, 3});

    EXPECT_EQ(readFileBounded(file, 100), (FileBytes{1, 2, 3}));
    ReplaceTarget target = checkReplaceable(file);
    ASSERT_TRUE(target.exists);
    std::vector<std::string> notes;
    {
        // The lock is held across replaceFile. `notes` gathers any remarks from locking, and none
        // are expected here.
        const TargetLock lock = lockTarget(target, notes);
        replaceFile(target, std::vector<std::uint8_t>{4, 5});
    }
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(test::readBytes(path), (std::vector<std::uint8_t>{4, 5}));
    // The u8 literal is cast because its characters are not char in newer C++ standards.
    EXPECT_EQ(folder.names(), std::vector<std::string>{reinterpret_cast<const char*>(u8"Жук 日本.exe")});
}

TEST(WindowsFileTest, TheReadOnlyAttributeIsRefusedAndTheFileStays)
{
    ScratchFolder folder;
    const fs::path path = folder / "image.dll";
    test::writeBytes(path, {1, 2, 3});
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const test::FileState before = snapshot(path);

    // Refusal must come before anything is written, as the snapshots below check.
    const std::string message = test::fileErrorOf([&] { checkReplaceable(path.string()); });
    EXPECT_NE(message.find("is read-only"), std::string::npos) << message;
    EXPECT_NE(message.find("clear its read-only attribute"), std::string::npos) << message;
    const test::FileState after = snapshot(path);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified, before.modified);
    EXPECT_EQ(after.mode, before.mode);
}

TEST(WindowsFileTest, TheReplacementKeepsTheOldFilesAttributes)
{
    if (win32::runningUnderWine())
        GTEST_SKIP() << "Wine's ReplaceFileW does not carry the old file's attributes over";
    ScratchFolder folder;
    const fs::path path = folder / "image.dll";
    test::writeBytes(path, {1, 2, 3});
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));

    replaceFile(checkReplaceable(path.string()), std::vector<std::uint8_t>{4});
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(test::readBytes(path), std::vector<std::uint8_t>{4});
}

TEST(WindowsFileTest, AFileHeldWhileItIsReplacedIsWaitedForAWhile)
{
    // `replaced` says whether replaceFile should succeed while the file is held for `held`.
    struct Case {
        const char* name;
        std::chrono::milliseconds held;
        bool replaced;
    };
    // Shorter than the tool's patience (about two seconds), and far longer.
    for (const Case& c : {Case{"for a moment", std::chrono::milliseconds(300), true},
                          Case{"too long", std::chrono::milliseconds(5000), false}}) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const fs::path path = folder / "image.dll";
        test::writeBytes(path, {1, 2, 3});
        const test::FileState before = snapshot(path);
        const ReplaceTarget target = checkReplaceable(path.string());

        win32::Handle held = holdExclusively(path);
        // Another thread closes the exclusive handle after the case's delay, while replaceFile
        // keeps trying on this thread.
        std::thread release([&] {
            std::this_thread::sleep_for(c.held);
            held.reset();
        });
        const std::string message = test::fileErrorOf([&] { replaceFile(target, std::vector<std::uint8_t>{4}); });
        // Joined before the checks, so the handle is closed before the folder is inspected and
        // before `held` leaves scope.
        release.join();

        if (c.replaced) {
            // The text fileErrorOf gives when nothing was thrown.
            EXPECT_EQ(message, "(no error)");
            EXPECT_EQ(test::readBytes(path), std::vector<std::uint8_t>{4});
        } else {
            EXPECT_NE(message.find("cannot replace"), std::string::npos) << message;
            EXPECT_NE(message.find("Another program is using it"), std::string::npos) << message;
            // A failed replacement leaves the old bytes and time untouched.
            EXPECT_EQ(snapshot(path).bytes, before.bytes);
            EXPECT_EQ(snapshot(path).modified, before.modified);
        }
        EXPECT_EQ(folder.names(), std::vector<std::string>{"image.dll"});
    }
}

} // namespace
} // namespace petran
