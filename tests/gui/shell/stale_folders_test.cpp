#include "scratch_folder.h"

#include "translator/extracted_translator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// Holds the lock of the folder's lock file the way a running program does.
class HeldLock {
public:
    explicit HeldLock(const std::string& folder)
        : m_fd(open((folder + '/' + kLockFileName).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_EQ(flock(m_fd, LOCK_EX | LOCK_NB), 0) << folder;
    }
    ~HeldLock() { close(m_fd); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int m_fd;
};

// What a folder holds before the cleanup.
enum class Setup {
    Translator,        // petran.exe only: its run ended before it made the lock file
    TranslatorAndLock, // petran.exe and a lock file nobody holds: its run ended
    Held,              // petran.exe and a lock file a live program holds
    PlantedFile,       // an ended run's folder with a file of someone else's in it
    FifoAsLock,        // the lock file is a pipe, which must not block the cleanup
    LinkAsLock,        // the lock file is a link to a file elsewhere
    LinkToFolder,      // the folder is a link to a folder elsewhere
    PlainFile,         // a file, not a folder
    FolderOfOtherUser, // an ended run's folder that belongs to someone else
};

struct Case {
    std::string name;
    Setup setup;
    std::optional<Names> left; // what is seen in it afterwards; nothing when it is gone
};

bool Contains(const Names& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Prepare(const std::string& path, Setup setup, const std::string& elsewhere)
{
    const std::string lock = path + '/' + kLockFileName;
    switch (setup) {
    case Setup::LinkToFolder:
        ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
        return;
    case Setup::PlainFile:
        WriteBytes(path, "not a folder");
        return;
    default:
        break;
    }
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    WriteBytes(path + '/' + kTranslatorFileName, "left over");
    switch (setup) {
    case Setup::TranslatorAndLock:
    case Setup::Held:
        WriteBytes(lock, "");
        break;
    case Setup::PlantedFile:
        WriteBytes(lock, "");
        WriteBytes(path + "/important.txt", "keep me");
        break;
    case Setup::FifoAsLock:
        ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
        break;
    case Setup::LinkAsLock:
        ASSERT_EQ(symlink((elsewhere + "/keep").c_str(), lock.c_str()), 0);
        break;
    case Setup::FolderOfOtherUser:
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        break;
    default:
        break;
    }
}

} // namespace

// Every name carries the id of a process that has ended, so only the lock can tell a live folder.
TEST(StalePrivateFolders, OnlyFoldersWhoseLockIsFreeAreClearedAndOnlyOfTheTranslator)
{
    ScratchFolder temporary;
    ScratchFolder elsewhere; // what planted links point at
    WriteBytes(elsewhere / "keep", "x");
    const std::string ended = std::to_string(EndedProcessId());
    const std::string stem = "quarnel-" + ended + "-";
    const Names translatorOnly{kTranslatorFileName};
    const Names untouched{kLockFileName, kTranslatorFileName};
    const bool canChangeOwner = geteuid() == 0;

    std::vector<Case> cases = {
        {stem + "aB3dE9", Setup::Translator, std::nullopt},
        {stem + "zzzzzz", Setup::TranslatorAndLock, std::nullopt},
        {stem + "Held00", Setup::Held, untouched},
        {"quarnel-" + std::to_string(getpid()) + "-Held01", Setup::Held, untouched},
        {stem + "plant0", Setup::PlantedFile, Names{"important.txt"}},
        {stem + "fifo00", Setup::FifoAsLock, untouched},
        {stem + "link01", Setup::LinkAsLock, untouched},
        {stem + "link00", Setup::LinkToFolder, Names{"keep"}},
        {stem + "file00", Setup::PlainFile, Names{}},
        // Names that no run makes are not looked into at all.
        {stem + "short", Setup::Translator, translatorOnly},
        {stem + "toolong", Setup::Translator, translatorOnly},
        {stem + "a.bcde", Setup::Translator, translatorOnly},
        {"quarnel--aB3dE9", Setup::Translator, translatorOnly},
        {"quarnel-0-aB3dE9", Setup::Translator, translatorOnly},
        {"quarnel-0" + ended + "-aB3dE9", Setup::Translator, translatorOnly},
        {"quarnel-+" + ended + "-aB3dE9", Setup::Translator, translatorOnly},
        {"quarnel-99999999999999999999-aB3dE9", Setup::Translator, translatorOnly},
        {"quarnel-x" + ended + "-aB3dE9", Setup::Translator, translatorOnly},
        {"other-" + ended + "-aB3dE9", Setup::Translator, translatorOnly},
    };
    if (canChangeOwner)
        cases.push_back({stem + "other0", Setup::FolderOfOtherUser, translatorOnly});

    std::vector<std::unique_ptr<HeldLock>> liveOwners;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Prepare(temporary / c.name, c.setup, elsewhere.Path()));
        if (c.setup == Setup::Held)
            liveOwners.push_back(std::make_unique<HeldLock>(temporary / c.name));
    }

    RemoveStalePrivateFolders(temporary.Path());

    const Names left = Entries(temporary.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Contains(left, c.name), c.left.has_value());
        if (c.left.has_value()) {
            EXPECT_EQ(Entries(temporary / c.name), *c.left);
        }
    }
    EXPECT_EQ(ReadBytes(temporary / (stem + "plant0/important.txt")), "keep me");
    EXPECT_EQ(ReadBytes(temporary / (stem + "Held00/") + kTranslatorFileName), "left over");
    EXPECT_EQ(Entries(elsewhere.Path()), Names{"keep"});
    EXPECT_EQ(ReadBytes(elsewhere / "keep"), "x");
    if (!canChangeOwner)
        GTEST_LOG_(INFO) << "not root: the folder of another user was not tried";
}

TEST(PrivateFolder, IsMadeWithMode0700AndHeldUntilRemoved)
{
    ScratchFolder temporary;
    PrivateFolder folder;
    ASSERT_TRUE(folder.Create(temporary.Path() + "/"));
    ASSERT_TRUE(folder.IsHeld());
    const std::string name = folder.Path().substr(folder.Path().rfind('/') + 1);
    EXPECT_EQ(PrivateFolderOwner(name), getpid());
    EXPECT_EQ(folder.Path(), temporary / name);
    struct stat info {};
    ASSERT_EQ(lstat(folder.Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(Entries(folder.Path()), Names{kLockFileName});
    EXPECT_FALSE(LockIsFree(folder.Path()));

    WriteBytes(folder.Path() + '/' + kTranslatorFileName, "translator");
    RemoveStalePrivateFolders(temporary.Path());
    EXPECT_EQ(Entries(folder.Path()), (Names{kLockFileName, kTranslatorFileName}));

    folder.Remove();
    EXPECT_FALSE(folder.IsHeld());
    EXPECT_TRUE(Entries(temporary.Path()).empty());

    PrivateFolder nowhere;
    errno = 0;
    EXPECT_FALSE(nowhere.Create(temporary / "missing"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(nowhere.IsHeld());
}

TEST(StalePrivateFolders, EveryPlaceAnExtractionMayUseIsCleared)
{
    ScratchFolder scratch;
    const std::string runtime = scratch / "run";
    const std::string cache = scratch / "cache";
    const std::string cacheFolder = cache + "/quarnel";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(cacheFolder.c_str(), 0700), 0);
    const std::string temporary = scratch / "tmp";
    ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);

    const std::string stale = "quarnel-" + std::to_string(EndedProcessId()) + "-Stale0";
    for (const std::string& place : {temporary, runtime, cacheFolder}) {
        ASSERT_EQ(mkdir((place + '/' + stale).c_str(), 0700), 0);
        WriteBytes(place + '/' + stale + '/' + kTranslatorFileName, "left over");
    }

    const wxString savedTemporary = TemporaryFolder();
    TemporaryFolder() = wxString::FromUTF8(temporary);
    {
        ScopedEnvironment environment;
        environment.Set("XDG_RUNTIME_DIR", runtime);
        environment.Set("XDG_CACHE_HOME", cache);
        RemoveStaleTranslatorFolders();
    }
    TemporaryFolder() = savedTemporary;
    for (const std::string& place : {temporary, runtime, cacheFolder})
        EXPECT_TRUE(Entries(place).empty()) << place;
}

// The program whose folder must survive runs in a PID namespace of its own, as in a container or
// a sandbox: from here its process id names nobody (it is made to be one that just ended here),
// and only its lock shows that it is alive.
TEST(StalePrivateFolders, FolderOfAProgramInAnotherPidNamespaceSurvivesUntilItEnds)
{
    if (!RunsToSuccess({"unshare", "--pid", "--fork", "--mount-proc", "true"}))
        GTEST_SKIP() << "this machine does not allow a new PID namespace (unshare --pid --fork "
                        "--mount-proc true failed), so no program can be started in one";

    ScratchFolder temporary;
    const pid_t inside = EndedProcessId();
    // Inside the new namespace the shell is process 1; the program is the next process it starts,
    // so it gets the id after the one written here.
    const std::string script = "echo $(( $1 - 1 )) > /proc/sys/kernel/ns_last_pid; \"$0\" & wait";
    std::vector<std::string> argv{"unshare", "--pid", "--fork", "--mount-proc",  "--kill-child",
                                  "sh",      "-c",    script,   QUARNEL_PROGRAM, std::to_string(inside)};
    std::vector<std::string> environment{"TMPDIR=" + temporary.Path()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::string(*variable).rfind("TMPDIR=", 0) != 0)
            environment.emplace_back(*variable);
    }
    std::vector<char*> argPointers, envPointers;
    for (std::string& arg : argv)
        argPointers.push_back(arg.data());
    for (std::string& entry : environment)
        envPointers.push_back(entry.data());
    argPointers.push_back(nullptr);
    envPointers.push_back(nullptr);
    pid_t outer = -1;
    ASSERT_EQ(posix_spawnp(&outer, "unshare", nullptr, nullptr, argPointers.data(), envPointers.data()), 0);
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{outer};

    const std::string built = ReadBytes(QUARNEL_EMBEDDED_PETRAN);
    std::string folder;
    const bool extracted = WaitFor(
        [&] {
            for (const std::string& name : Entries(temporary.Path()))
                if (PrivateFolderOwner(name) != 0)
                    folder = temporary / name;
            return !folder.empty() && ReadBytes(folder + '/' + kTranslatorFileName) == built;
        },
        30s);
    ASSERT_TRUE(extracted) << "the program in the other namespace wrote no translator";
    const std::string name = folder.substr(folder.rfind('/') + 1);
    if (PrivateFolderOwner(name) != inside)
        GTEST_LOG_(INFO) << "the process id inside could not be chosen; the folder is " << name;
    WriteBytes(folder + "/important.txt", "keep me");

    // A second program starting here clears stale folders: the live one is not among them.
    RemoveStalePrivateFolders(temporary.Path());
    EXPECT_EQ(Entries(folder), (Names{"important.txt", kLockFileName, kTranslatorFileName}));
    EXPECT_EQ(ReadBytes(folder + '/' + kTranslatorFileName), built);

    // Ended without its close: only the translator and the lock file go, the planted file stays,
    // and so does the folder that holds it.
    ASSERT_EQ(kill(outer, SIGKILL), 0);
    ASSERT_EQ(waitpid(outer, nullptr, 0), outer);
    reaper.pid = -1;
    EXPECT_TRUE(WaitFor([&] { return LockIsFree(folder); }, 10s)) << "the lock outlived the program";
    RemoveStalePrivateFolders(temporary.Path());
    EXPECT_EQ(Entries(temporary.Path()), Names{name});
    EXPECT_EQ(Entries(folder), Names{"important.txt"});
    EXPECT_EQ(ReadBytes(folder + "/important.txt"), "keep me");

    ASSERT_EQ(unlink((folder + "/important.txt").c_str()), 0);
    RemoveStalePrivateFolders(temporary.Path());
    EXPECT_TRUE(Entries(temporary.Path()).empty());
}
