#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "petran/atomic_file.h"
#include "test_support.h"

namespace petran {
namespace {

using test::ScratchFolder;
using test::snapshot;

std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(ReadFileBoundedTest, ReadsUpToTheBoundAndRefusesMore)
{
    ScratchFolder folder;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
        const std::vector<std::uint8_t> bytes(size, 0xA5);
        test::writeBytes(folder / "file", bytes);
        EXPECT_EQ(readFileBounded((folder / "file").string(), 100), bytes) << size;
    }
    test::writeBytes(folder / "big", std::vector<std::uint8_t>(101, 1));
    EXPECT_NE(messageOf([&] { readFileBounded((folder / "big").string(), 100); }).find("too large"), std::string::npos);
}

TEST(ReadFileBoundedTest, RefusesWhatIsNotARegularFile)
{
    ScratchFolder folder;
    const std::string missing = (folder / "missing.dll").string();
    EXPECT_EQ(messageOf([&] { readFileBounded(missing, 100); }),
              "cannot open \"" + missing + "\": No such file or directory");
    EXPECT_NE(messageOf([&] { readFileBounded(folder.path().string(), 100); }).find("is a folder"), std::string::npos);

    // A FIFO with no writer would block an ordinary open.
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(messageOf([&] { readFileBounded(fifo, 100); }).find("not a regular file"), std::string::npos);
}

TEST(CheckReplaceableTest, FollowsLinksAndRefusesWhatMustStay)
{
    ScratchFolder folder;
    const auto file = folder / "image.dll";
    test::writeBytes(file, {1, 2, 3});
    std::filesystem::create_symlink("image.dll", folder / "link.dll");
    std::filesystem::create_symlink("nowhere.dll", folder / "dangling.dll");

    const ReplaceTarget plain = checkReplaceable(file.string());
    EXPECT_TRUE(plain.exists);
    const ReplaceTarget viaLink = checkReplaceable((folder / "link.dll").string());
    EXPECT_TRUE(viaLink.exists);
    EXPECT_EQ(std::filesystem::path(viaLink.path), std::filesystem::canonical(file));
    EXPECT_FALSE(checkReplaceable((folder / "new.dll").string()).exists);

    EXPECT_NE(messageOf([&] { checkReplaceable((folder / "dangling.dll").string()); }).find("symbolic link"),
              std::string::npos);
    EXPECT_NE(messageOf([&] { checkReplaceable(folder.path().string()); }).find("is a folder"), std::string::npos);

    // No owner write bit means read-only, also for root.
    std::filesystem::permissions(file, std::filesystem::perms(0444));
    EXPECT_NE(messageOf([&] { checkReplaceable(file.string()); }).find("is read-only"), std::string::npos);
    EXPECT_NE(messageOf([&] { checkReplaceable((folder / "link.dll").string()); }).find("is read-only"),
              std::string::npos);
}

TEST(ReplaceFileTest, ReplacesContentKeepsPermissionsAndLeavesNoTemporary)
{
    for (mode_t mode : {mode_t{0640}, mode_t{0755}, mode_t{0600}}) {
        ScratchFolder folder;
        const auto file = folder / "image.dll";
        test::writeBytes(file, {1, 2, 3, 4});
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        const struct stat before = [&] {
            struct stat s {};
            ::stat(file.c_str(), &s);
            return s;
        }();

        replaceFile(checkReplaceable(file.string()), std::vector<std::uint8_t>{9, 8});

        const auto after = snapshot(file);
        EXPECT_EQ(after.bytes, (std::vector<std::uint8_t>{9, 8}));
        EXPECT_EQ(after.mode, mode);
        EXPECT_TRUE(test::isLater(after.modified, before.st_mtim));
        EXPECT_EQ(folder.names(), std::vector<std::string>{"image.dll"});
    }
}

TEST(ReplaceFileTest, MovesTheTimePastAnOldTimeTheClockHasNotReached)
{
    // A time in the future stands for a rewrite the file system would stamp with the same time.
    ScratchFolder folder;
    const auto file = folder / "image.dll";
    test::writeBytes(file, {1});
    struct timespec future {};
    ::clock_gettime(CLOCK_REALTIME, &future);
    future.tv_sec += 3600;
    test::setModificationTime(file, future);

    replaceFile(checkReplaceable(file.string()), std::vector<std::uint8_t>{2});
    EXPECT_TRUE(test::isLater(snapshot(file).modified, future));

    // And again at once: each rewrite moves it on.
    const auto first = snapshot(file).modified;
    replaceFile(checkReplaceable(file.string()), std::vector<std::uint8_t>{3});
    EXPECT_TRUE(test::isLater(snapshot(file).modified, first));
}

TEST(ReplaceFileTest, CreatesANewFileWithTheUsualPermissions)
{
    ScratchFolder folder;
    const mode_t mask = ::umask(022);
    replaceFile(checkReplaceable((folder / "out.dll").string()), std::vector<std::uint8_t>{5});
    ::umask(mask);
    const auto state = snapshot(folder / "out.dll");
    EXPECT_EQ(state.bytes, std::vector<std::uint8_t>{5});
    EXPECT_EQ(state.mode, mode_t{0644});
}

TEST(ReplaceFileTest, FailsCleanlyWhenTheFolderIsGone)
{
    ScratchFolder folder;
    const std::string target = (folder / "gone" / "out.dll").string();
    const std::string message = messageOf([&] { replaceFile(checkReplaceable(target), std::vector<std::uint8_t>{1}); });
    EXPECT_NE(message.find("cannot create a new file in the folder"), std::string::npos) << message;
    EXPECT_TRUE(folder.names().empty());
}

TEST(MoveTimePastTest, MovesAnEqualTimeForward)
{
    ScratchFolder folder;
    const auto file = folder / "f";
    test::writeBytes(file, {1});
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto same = snapshot(file).modified;
    moveTimePast(fd, same, "f");
    ::close(fd);
    EXPECT_TRUE(test::isLater(snapshot(file).modified, same));
}

} // namespace
} // namespace petran
