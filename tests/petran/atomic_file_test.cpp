/*
 * Tests petran's file layer across systems. readFileBounded reads a whole file under a byte limit.
 * checkReplaceable vets a target path and follows links. replaceFile writes new bytes over the
 * target that checkReplaceable described. moveTimePast moves a file's modification time. Each test
 * works in its own ScratchFolder and compares snapshots (bytes, mode, modification time) and the
 * folder's names before and after. Failures are read as message text through test::fileErrorOf and
 * matched by substring.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "petran/atomic_file.h"
#include "petran/platform.h"
#include "system_facts.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace petran {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::snapshot;

TEST(ReadFileBoundedTest, ReadsUpToTheBoundAndRefusesMore)
{
    ScratchFolder folder;
    // Sizes 0, 1 and exactly the bound of 100 must all be read whole, so the bound is inclusive.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
        const std::vector<std::uint8_t> bytes(size, 0xA5);
        test::writeBytes(folder / "file", bytes);
        EXPECT_EQ(readFileBounded((folder / "file").string(), 100), FileBytes(bytes.begin(), bytes.end())) << size;
    }
    // One byte over the bound.
    test::writeBytes(folder / "big", std::vector<std::uint8_t>(101, 1));
    EXPECT_NE(test::fileErrorOf([&] { readFileBounded((folder / "big").string(), 100); }).find("too large"),
              std::string::npos);
}

TEST(ReadFileBoundedTest, RefusesWhatIsNotARegularFile)
{
    ScratchFolder folder;
    const std::string missing = (folder / "missing.dll").string();
    // The whole message is fixed: the quoted path followed by the system's own text for a missing
    // file.
    EXPECT_EQ(test::fileErrorOf([&] { readFileBounded(missing, 100); }),
              "cannot open \"" + missing + "\": " + test::kNoSuchFile);
    // The scratch folder itself serves as a path that is a folder.
    EXPECT_NE(test::fileErrorOf([&] { readFileBounded(folder.path().string(), 100); }).find("is a folder"),
              std::string::npos);

    // A FIFO with no writer would block an ordinary open; so would reading a device.
    const std::string device = test::notARegularFile(folder);
    EXPECT_NE(test::fileErrorOf([&] { readFileBounded(device, 100); }).find("not a regular file"), std::string::npos);
}

TEST(CheckReplaceableTest, RefusesWhatMustStay)
{
    ScratchFolder folder;
    const auto file = folder / "image.dll";
    test::writeBytes(file, {1, 2, 3});
    // A missing target can still be replaced: it is reported with exists false rather than
    // refused.
    EXPECT_TRUE(checkReplaceable(file.string()).exists);
    EXPECT_FALSE(checkReplaceable((folder / "new.dll").string()).exists);
    EXPECT_NE(test::fileErrorOf([&] { checkReplaceable(folder.path().string()); }).find("is a folder"),
              std::string::npos);

    // No owner write bit (the read-only attribute on Windows) means read-only, also for root.
    fs::permissions(file, fs::perms(0444));
    EXPECT_NE(test::fileErrorOf([&] { checkReplaceable(file.string()); }).find("is read-only"), std::string::npos);
}

TEST(CheckReplaceableTest, FollowsSymbolicLinks)
{
    ScratchFolder folder;
    if (const auto reason = test::symbolicLinksUnavailable(folder))
        GTEST_SKIP() << *reason;
    const auto file = folder / "image.dll";
    test::writeBytes(file, {1, 2, 3});
    // The link targets are relative, so they resolve inside the scratch folder. The second link
    // points at nothing.
    fs::create_symlink("image.dll", folder / "link.dll");
    fs::create_symlink("nowhere.dll", folder / "dangling.dll");

    const ReplaceTarget viaLink = checkReplaceable((folder / "link.dll").string());
    EXPECT_TRUE(viaLink.exists);
    // The target is the file the link leads to, in canonical form, so a replacement rewrites the
    // file and leaves the link in place.
    EXPECT_EQ(fs::path(viaLink.path), fs::canonical(file));
    EXPECT_NE(test::fileErrorOf([&] { checkReplaceable((folder / "dangling.dll").string()); }).find("symbolic link"),
              std::string::npos);
    fs::permissions(file, fs::perms(0444));
    EXPECT_NE(test::fileErrorOf([&] { checkReplaceable((folder / "link.dll").string()); }).find("is read-only"),
              std::string::npos);
}

TEST(ReplaceFileTest, ReplacesContentKeepsPermissionsAndLeavesNoTemporary)
{
    // Each mode gets its own folder and file.
    for (fs::perms perms : {fs::perms(0640), fs::perms(0755), fs::perms(0600)}) {
        ScratchFolder folder;
        const auto file = folder / "image.dll";
        test::writeBytes(file, {1, 2, 3, 4});
        fs::permissions(file, perms);
        const test::FileState before = snapshot(file);

        replaceFile(checkReplaceable(file.string()), std::vector<std::uint8_t>{9, 8});

        const auto after = snapshot(file);
        EXPECT_EQ(after.bytes, (std::vector<std::uint8_t>{9, 8}));
        EXPECT_EQ(after.mode, before.mode);
        // The time must move strictly forward, not just stay equal.
        EXPECT_GT(after.modified, before.modified);
        // Only the target remains afterwards, so no temporary file is left behind.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"image.dll"});
    }
}

TEST(ReplaceFileTest, MovesTheTimePastAnOldTimeTheClockHasNotReached)
{
    // A time in the future stands for a rewrite the file system would stamp with the same time.
    ScratchFolder folder;
    const auto file = folder / "image.dll";
    test::writeBytes(file, {1});
    const test::FileTime future = test::now() + std::chrono::hours(1);
    // Places the file's time an hour past the clock, so that a rewrite stamped with the current
    // time would look older.
    test::setModificationTime(file, future);

    replaceFile(checkReplaceable(file.string()), std::vector<std::uint8_t>{2});
    EXPECT_GT(snapshot(file).modified, future);

    // And again at once: each rewrite moves it on.
    const auto first = snapshot(file).modified;
    // Run at once after the first rewrite, so the clock has had no time to move.
    replaceFile(checkReplaceable(file.string()), std::vector<std::uint8_t>{3});
    EXPECT_GT(snapshot(file).modified, first);
}

TEST(ReplaceFileTest, CreatesANewFileWithTheUsualPermissions)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no umask: a new file takes its access list from the folder";
#else
    ScratchFolder folder;
    // Fixes the mask so the new file's mode is predictable: 0666 with 022 masked off gives 0644.
    // The old mask is put back before any check can fail.
    const mode_t mask = ::umask(022);
    replaceFile(checkReplaceable((folder / "out.dll").string()), std::vector<std::uint8_t>{5});
    ::umask(mask);
    const auto state = snapshot(folder / "out.dll");
    EXPECT_EQ(state.bytes, std::vector<std::uint8_t>{5});
    EXPECT_EQ(state.mode, 0644u);
#endif
}

TEST(ReplaceFileTest, FailsCleanlyWhenTheFolderIsGone)
{
    ScratchFolder folder;
    // The parent folder "gone" does not exist.
    const std::string target = (folder / "gone" / "out.dll").string();
    const std::string message =
        test::fileErrorOf([&] { replaceFile(checkReplaceable(target), std::vector<std::uint8_t>{1}); });
    EXPECT_NE(message.find("cannot create a new file in the folder"), std::string::npos) << message;
    // Nothing, such as a temporary file, may be left in the scratch folder.
    EXPECT_TRUE(folder.names().empty());
}

TEST(MoveTimePastTest, MovesAnEqualTimeForward)
{
    ScratchFolder folder;
    const auto file = folder / "f";
    test::writeBytes(file, {1});
    const auto same = snapshot(file).modified;
    {
        platform::File open = platform::File::open(file.string(), platform::File::Access::ReadWrite);
        // Passes the file's own current time, the equal case that must still be moved forward.
        moveTimePast(open, open.facts().identity.modified, "f");
    }
    EXPECT_GT(snapshot(file).modified, same);
}

} // namespace
} // namespace petran
