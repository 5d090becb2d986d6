#include "main_window_fixture.h"

#include "translator/extracted_translator.h"

#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fcntl.h>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

struct Stat {
    bool ok;
    struct stat info;
};

Stat LinkStat(const std::string& path)
{
    Stat result{};
    result.ok = lstat(path.c_str(), &result.info) == 0;
    return result;
}

std::string PrivateFolderPrefix()
{
    return "quarnel-" + std::to_string(getpid()) + "-";
}

} // namespace

TEST_F(MainWindowTest, TranslatorIsExtractedIntoAPrivateFolderAsTheBuiltBytes)
{
    OpenWindow();
    const std::vector<std::string> entries = Entries(m_scratch.Path());
    ASSERT_EQ(entries.size(), 1u);
    const std::string& name = entries.front();
    EXPECT_EQ(name.rfind(PrivateFolderPrefix(), 0), 0u) << name;
    EXPECT_EQ(name.size(), PrivateFolderPrefix().size() + 6) << name;

    const std::string folder = m_scratch / name;
    const Stat folderStat = LinkStat(folder);
    ASSERT_TRUE(folderStat.ok);
    EXPECT_TRUE(S_ISDIR(folderStat.info.st_mode));
    EXPECT_EQ(folderStat.info.st_mode & 07777, 0700u);
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"owner.lock", "petran.exe"}));

    const std::string file = folder + "/petran.exe";
    const Stat fileStat = LinkStat(file);
    ASSERT_TRUE(fileStat.ok);
    EXPECT_TRUE(S_ISREG(fileStat.info.st_mode));
    EXPECT_EQ(fileStat.info.st_mode & 07777, 0700u);
    EXPECT_EQ(TranslatorPath().GetFullPath().utf8_string(), file);

    const std::string built = ReadBytes(QUARNEL_EMBEDDED_PETRAN);
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(ReadBytes(file) == built) << "the extracted translator differs from the built one";
}

TEST_F(MainWindowTest, UnusableTemporaryFolderShowsTheBoxAndTheWindowStillOpens)
{
    const struct {
        const char* what;
        bool plainFile;
        int error;
    } cases[] = {
        {"missing", false, ENOENT},
        {"plain-file", true, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string temporary = m_scratch / c.what;
        if (c.plainFile)
            WriteBytes(temporary, "not a folder");
        TemporaryFolder() = wxString::FromUTF8(temporary);

        Okno* frame = nullptr;
        testing::internal::CaptureStderr();
        wxTEST_DIALOG(frame = OpenWindow(), ExpectExtractionFailureBox());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Unable to extract petran.exe\n" + temporary + ": " + std::strerror(c.error) + "\n");
        EXPECT_FALSE(TranslatorPath().IsOk());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_EQ(frame->GetChildren().size(), 1u);
        CloseWindow(true);
        EXPECT_FALSE(m_window);
    }
    EXPECT_EQ(Entries(m_scratch.Path()), std::vector<std::string>{"plain-file"});
}

TEST_F(MainWindowTest, TheFolderIsHeldForTheWindowsWholeLife)
{
    OpenWindow();
    const std::string folder = TranslatorPath().GetPath().utf8_string();
    const int lock = open((folder + "/owner.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_NE(lock, -1);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), -1) << "nobody holds the lock of a live folder";
    close(lock);

    RemoveStalePrivateFolders(m_scratch.Path()); // as another program's start would
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"owner.lock", "petran.exe"}));
    CloseWindow(false);
    EXPECT_TRUE(Entries(m_scratch.Path()).empty());
}

namespace {

// A folder on a tmpfs mounted noexec. The mount is made in a mount namespace of this process's
// own, so it is gone with the process however the test ends.
class NoExecFolder {
public:
    explicit NoExecFolder(const std::string& path) : m_path(path)
    {
        static const std::string ownNamespace = [] {
            if (unshare(CLONE_NEWNS) != 0)
                return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            // Keeps the mounts made here from reaching the namespace the process came from.
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("making / private: ") + std::strerror(errno);
            return std::string();
        }();
        m_problem = ownNamespace;
        if (m_problem.empty() && mkdir(path.c_str(), 0700) != 0)
            m_problem = "mkdir: " + std::string(std::strerror(errno));
        if (m_problem.empty() &&
            mount("tmpfs", path.c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=4m,mode=0700") != 0)
            m_problem = "mount -t tmpfs -o noexec: " + std::string(std::strerror(errno));
        m_mounted = m_problem.empty();
        if (!m_mounted)
            m_problem = "this machine does not let the test mount a noexec tmpfs (" + m_problem + ")";
    }
    ~NoExecFolder()
    {
        if (m_mounted)
            umount2(m_path.c_str(), MNT_DETACH);
    }
    NoExecFolder(const NoExecFolder&) = delete;
    NoExecFolder& operator=(const NoExecFolder&) = delete;

    // Why the folder could not be made, as the reason to skip; empty when it was made.
    const std::string& Problem() const { return m_problem; }
    std::string operator/(const std::string& name) const { return m_path + '/' + name; }

private:
    std::string m_path;
    std::string m_problem;
    bool m_mounted = false;
};

std::string MakeFolder(const std::string& path, mode_t mode)
{
    EXPECT_EQ(mkdir(path.c_str(), mode), 0) << path;
    chmod(path.c_str(), mode);
    return path;
}

constexpr char kNoExecWords[] = ": its file system is mounted noexec, so programs can't run from it";

} // namespace

TEST_F(MainWindowTest, TemporaryFolderThatCannotRunProgramsFallsBackToAPerUserFolder)
{
    NoExecFolder noexec(m_scratch / "noexec");
    if (!noexec.Problem().empty())
        GTEST_SKIP() << noexec.Problem();
    const std::string temporary = MakeFolder(noexec / "tmp", 0700);
    TemporaryFolder() = wxString::FromUTF8(temporary);
    const std::string runtime = MakeFolder(m_scratch / "run", 0700);
    const std::string shared = MakeFolder(m_scratch / "shared", 0777);
    const std::string home = MakeFolder(m_scratch / "home", 0700);
    const std::string noexecRuntime = MakeFolder(noexec / "run", 0700);
    const std::string built = ReadBytes(QUARNEL_EMBEDDED_PETRAN);

    const struct {
        const char* what;
        std::optional<std::string> runtime, cacheHome, home;
        std::string expectedParent;
    } cases[] = {
        {"XDG_RUNTIME_DIR", runtime, std::nullopt, home, runtime},
        {"XDG_CACHE_HOME, made when missing", std::nullopt, m_scratch / "cache", home, m_scratch / "cache/quarnel"},
        {"~/.cache when XDG_RUNTIME_DIR is noexec too", noexecRuntime, std::nullopt, home, home + "/.cache/quarnel"},
        {"~/.cache when XDG_RUNTIME_DIR is writable by others and XDG_CACHE_HOME relative", shared, "relative/cache",
         home, home + "/.cache/quarnel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment environment;
        environment.Set("XDG_RUNTIME_DIR", c.runtime);
        environment.Set("XDG_CACHE_HOME", c.cacheHome);
        environment.Set("HOME", c.home);

        OpenWindow(); // no box: a box would fail the test
        const std::string translator = TranslatorPath().GetFullPath().utf8_string();
        const std::string folder = TranslatorPath().GetPath().utf8_string();
        EXPECT_EQ(folder.substr(0, folder.rfind('/')), c.expectedParent);
        EXPECT_EQ(Entries(c.expectedParent).size(), 1u);
        EXPECT_EQ(PrivateFolderOwner(folder.substr(folder.rfind('/') + 1)), getpid());
        struct stat info {};
        ASSERT_EQ(lstat(c.expectedParent.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u);
        EXPECT_TRUE(ReadBytes(translator) == built);
        EXPECT_TRUE(RunsToSuccess({translator, "-h"})) << "the extracted translator does not run";
        EXPECT_TRUE(Entries(temporary).empty());

        if (c.expectedParent == runtime) {
            EXPECT_TRUE(Entries(home).empty()) << "a cache folder was made that is not used";
        }

        CloseWindow(false);
        EXPECT_TRUE(Entries(c.expectedParent).empty());
    }
    EXPECT_TRUE(Entries(shared).empty());
}

TEST_F(MainWindowTest, NoFolderThatCanRunProgramsShowsTheBoxAndSaysWhyOnStandardError)
{
    NoExecFolder noexec(m_scratch / "noexec");
    if (!noexec.Problem().empty())
        GTEST_SKIP() << noexec.Problem();
    const std::string temporary = MakeFolder(noexec / "tmp", 0700);
    const std::string noexecHome = MakeFolder(noexec / "home", 0700);
    TemporaryFolder() = wxString::FromUTF8(temporary);

    const struct {
        const char* what;
        std::optional<std::string> home;
        std::string cacheProblem;
    } cases[] = {
        {"home on the same noexec file system", noexecHome, noexecHome + "/.cache/quarnel" + kNoExecWords},
        {"no home", std::nullopt, "no cache folder: neither XDG_CACHE_HOME nor HOME is set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment environment;
        environment.Set("XDG_RUNTIME_DIR", std::nullopt);
        environment.Set("XDG_CACHE_HOME", std::nullopt);
        environment.Set("HOME", c.home);

        Okno* frame = nullptr;
        testing::internal::CaptureStderr();
        wxTEST_DIALOG(frame = OpenWindow(), ExpectExtractionFailureBox());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to extract petran.exe\n" + temporary + kNoExecWords +
                                                              "\nXDG_RUNTIME_DIR is not set\n" + c.cacheProblem + "\n");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_FALSE(TranslatorPath().IsOk());
        CloseWindow(true);
        EXPECT_TRUE(Entries(temporary).empty());
        EXPECT_TRUE(Entries(noexecHome).empty()) << "a cache folder was made where nothing can run";
    }
}
