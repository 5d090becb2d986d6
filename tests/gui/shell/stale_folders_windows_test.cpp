// Stale private folders on Windows: a folder is stale when its lock file opens sharing nothing,
// whatever process id its name carries; only the translator and the lock file go, and the folder
// only when that leaves it empty.
#include "scratch_folder.h"

#include "translator/extracted_translator.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using Names = std::vector<std::string>;

// Holds the lock file open the way a running program does.
class HeldLock {
public:
    explicit HeldLock(const std::string& folder)
        : m_handle(CreateFileW(FsPath(folder + kSeparator + kLockFileName).c_str(), GENERIC_READ | DELETE,
                               FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        EXPECT_NE(m_handle, INVALID_HANDLE_VALUE) << folder;
    }
    ~HeldLock() { CloseHandle(m_handle); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    HANDLE m_handle;
};

enum class Setup {
    Translator,        // petran.exe only: its run ended before it made the lock file
    TranslatorAndLock, // petran.exe and a lock file nobody holds: its run ended
    Held,              // petran.exe and a lock file a live program holds
    PlantedFile,       // an ended run's folder with a file of someone else's in it
    FolderAsLock,      // the lock file is a folder
    PlainFile,         // a file, not a folder
};

struct Case {
    std::string name;
    Setup setup;
    std::optional<Names> left; // what is seen in it afterwards; nothing when it is gone
};

void Prepare(const std::string& path, Setup setup)
{
    if (setup == Setup::PlainFile) {
        WriteBytes(path, "not a folder");
        return;
    }
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(path))) << path;
    WriteBytes(path + kSeparator + kTranslatorFileName, "left over");
    const std::string lock = path + kSeparator + kLockFileName;
    switch (setup) {
    case Setup::TranslatorAndLock:
    case Setup::Held:
        WriteBytes(lock, "");
        break;
    case Setup::PlantedFile:
        WriteBytes(lock, "");
        WriteBytes(path + kSeparator + "important.txt", "keep me");
        break;
    case Setup::FolderAsLock:
        ASSERT_TRUE(std::filesystem::create_directory(FsPath(lock)));
        break;
    default:
        break;
    }
}

} // namespace

// Every name carries the id of a process that has ended (Windows soon gives such ids to new
// processes), so only the lock can tell a live folder.
TEST(StalePrivateFolders, OnlyFoldersWhoseLockIsFreeAreClearedAndOnlyOfTheTranslator)
{
    ScratchFolder temporary;
    const std::string ended = std::to_string(EndedProcessId());
    const std::string stem = "quarnel-" + ended + "-";
    const Names untouched{kLockFileName, kTranslatorFileName};
    const std::vector<Case> cases = {
        {stem + "aB3dE9", Setup::Translator, std::nullopt},
        {stem + "zzzzzz", Setup::TranslatorAndLock, std::nullopt},
        {stem + "Held00", Setup::Held, untouched},
        {"quarnel-" + std::to_string(GetCurrentProcessId()) + "-Held01", Setup::Held, untouched},
        {stem + "plant0", Setup::PlantedFile, Names{"important.txt"}},
        {stem + "dirlk0", Setup::FolderAsLock, untouched},
        {stem + "file00", Setup::PlainFile, Names{}},
        // Names that no run makes are not looked into at all.
        {stem + "short", Setup::Translator, Names{kTranslatorFileName}},
        {"quarnel-0" + ended + "-aB3dE9", Setup::Translator, Names{kTranslatorFileName}},
        {"other-" + ended + "-aB3dE9", Setup::Translator, Names{kTranslatorFileName}},
    };
    std::vector<std::unique_ptr<HeldLock>> liveOwners;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Prepare(temporary / c.name, c.setup));
        if (c.setup == Setup::Held)
            liveOwners.push_back(std::make_unique<HeldLock>(temporary / c.name));
    }

    RemoveStalePrivateFolders(temporary.Path());

    const Names left = Entries(temporary.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::count(left.begin(), left.end(), c.name), c.left.has_value() ? 1 : 0);
        if (c.left.has_value() && c.setup != Setup::PlainFile) {
            EXPECT_EQ(Entries(temporary / c.name), *c.left);
        }
    }
    EXPECT_EQ(ReadBytes(temporary / (stem + "plant0") + kSeparator + "important.txt"), "keep me");
    EXPECT_EQ(ReadBytes(temporary / (stem + "Held00") + kSeparator + kTranslatorFileName), "left over");
}

TEST(StalePrivateFolders, AFolderLeftByAProgramThatWasKilledIsClearedAtTheNextStart)
{
    ScratchFolder temporary;
    const wxString savedTemporary = TemporaryFolder();
    TemporaryFolder() = wxString::FromUTF8(temporary.Path());
    // A folder made and locked the way a run makes it, then let go without its close, as when
    // the process is ended from outside.
    {
        PrivateFolder folder;
        ASSERT_TRUE(folder.Create(temporary.Path()));
        WriteBytes(folder.Path() + kSeparator + kTranslatorFileName, "translator");
        ASSERT_EQ(Entries(temporary.Path()).size(), 1u);
    }
    RemoveStaleTranslatorFolders();
    TemporaryFolder() = savedTemporary;
    EXPECT_TRUE(Entries(temporary.Path()).empty());
}
