#include "scratch_folder.h"

#include "translator/private_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

enum class Kind { Folder, FolderOfOtherUser, LinkToFolder, PlainFile };

struct Case {
    std::string name;
    Kind kind;
    bool removed;
};

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(StalePrivateFolders, OnlyOwnFoldersOfEndedRunsAreRemoved)
{
    ScratchFolder temporary;
    ScratchFolder elsewhere; // what a planted link points at
    WriteBytes(elsewhere / "keep", "x");
    const std::string ended = std::to_string(EndedProcessId());
    const std::string alive = std::to_string(getppid());
    const bool canChangeOwner = geteuid() == 0;

    std::vector<Case> cases = {
        {"quarnel-" + ended + "-aB3dE9", Kind::Folder, true},
        {"quarnel-" + ended + "-zzzzzz", Kind::Folder, true},
        {"quarnel-" + alive + "-aB3dE9", Kind::Folder, false},
        {"quarnel-" + std::to_string(getpid()) + "-aB3dE9", Kind::Folder, false},
        {"quarnel-" + ended + "-link00", Kind::LinkToFolder, false},
        {"quarnel-" + ended + "-file00", Kind::PlainFile, false},
        {"quarnel-" + ended + "-short", Kind::Folder, false},
        {"quarnel-" + ended + "-toolong", Kind::Folder, false},
        {"quarnel-" + ended + "-a.bcde", Kind::Folder, false},
        {"quarnel--aB3dE9", Kind::Folder, false},
        {"quarnel-0-aB3dE9", Kind::Folder, false},
        {"quarnel-x" + ended + "-aB3dE9", Kind::Folder, false},
        {"other-" + ended + "-aB3dE9", Kind::Folder, false},
    };
    if (canChangeOwner)
        cases.push_back({"quarnel-" + ended + "-other0", Kind::FolderOfOtherUser, false});

    for (const Case& c : cases) {
        const std::string path = temporary / c.name;
        switch (c.kind) {
        case Kind::Folder:
        case Kind::FolderOfOtherUser:
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << c.name;
            WriteBytes(path + "/petran.exe", "left over");
            if (c.kind == Kind::FolderOfOtherUser) {
                ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
            }
            break;
        case Kind::LinkToFolder:
            ASSERT_EQ(symlink(elsewhere.Path().c_str(), path.c_str()), 0);
            break;
        case Kind::PlainFile:
            WriteBytes(path, "not a folder");
            break;
        }
    }

    RemoveStalePrivateFolders(temporary.Path());

    const std::vector<std::string> left = Entries(temporary.Path());
    for (const Case& c : cases)
        EXPECT_EQ(!Contains(left, c.name), c.removed) << c.name;
    EXPECT_EQ(Entries(elsewhere.Path()), std::vector<std::string>{"keep"});
    if (!canChangeOwner)
        GTEST_LOG_(INFO) << "not root: the folder of another user was not tried";
}

TEST(StalePrivateFolders, MissingTemporaryFolderIsIgnored)
{
    ScratchFolder temporary;
    RemoveStalePrivateFolders(temporary / "missing");
    EXPECT_TRUE(Entries(temporary.Path()).empty());
}

TEST(PrivateFolder, IsMadeWithMode0700AndTheProcessIdInItsName)
{
    ScratchFolder temporary;
    const std::string folder = CreatePrivateFolder(temporary.Path() + "/");
    ASSERT_FALSE(folder.empty());
    const std::string name = folder.substr(folder.rfind('/') + 1);
    EXPECT_EQ(PrivateFolderOwner(name), getpid());
    EXPECT_EQ(folder, temporary / name);
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(CreatePrivateFolder(temporary / "missing").empty());
}
