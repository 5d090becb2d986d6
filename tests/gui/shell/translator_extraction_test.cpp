/*
 * Tests that opening the main window extracts the embedded translator into a private folder named
 * for this process, with owner-only modes, a held owner lock and the built bytes, and that the
 * folder goes when the window closes. Each test points TemporaryFolder() at a spot under the
 * fixture's scratch folder, opens the window with OpenWindow, checks what is on disk, then closes
 * it with CloseWindow. When the temporary folder is missing, a plain file, mounted noexec or full,
 * the tests expect either a per-user fallback folder or exactly one failure box together with the
 * reasons on standard error. SmallFileSystem makes the noexec and full cases by mounting a small
 * tmpfs in the process's own mount namespace. The last test starts the program as a separate
 * process and answers its boxes on the X display.
 */
#include "main_window_fixture.h"
#include "screen.h"

#include "translator/extracted_translator.h"

#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fcntl.h>
#include <sched.h>

#include <wx/process.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

// Pairs an lstat result with whether the call succeeded; info is meaningful only when ok is true.
struct Stat {
    bool ok;
    struct stat info;
};

// Uses lstat, so a symbolic link in place of the folder or file is reported as a link and the
// S_ISDIR and S_ISREG checks below fail.
Stat LinkStat(const std::string& path)
{
    Stat result{};
    result.ok = lstat(path.c_str(), &result.info) == 0;
    return result;
}

// For example, process id 4321 gives "quarnel-4321-".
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
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(name.rfind(PrivateFolderPrefix(), 0), 0u) << name;
    // Exactly six characters follow the prefix, as in "quarnel-4321-aB3dE9".
    EXPECT_EQ(name.size(), PrivateFolderPrefix().size() + 6) << name;

    const std::string folder = m_scratch / name;
    const Stat folderStat = LinkStat(folder);
    ASSERT_TRUE(folderStat.ok);
    EXPECT_TRUE(S_ISDIR(folderStat.info.st_mode));
    // Masking with 07777 drops the file type bits and keeps the setuid, setgid and sticky bits, so
    // only plain owner-only rwx passes.
    EXPECT_EQ(folderStat.info.st_mode & 07777, 0700u);
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"owner.lock", "petran.exe"}));

    const std::string file = folder + "/petran.exe";
    const Stat fileStat = LinkStat(file);
    ASSERT_TRUE(fileStat.ok);
    EXPECT_TRUE(S_ISREG(fileStat.info.st_mode));
    EXPECT_EQ(fileStat.info.st_mode & 07777, 0700u);
    EXPECT_EQ(TranslatorPath().GetFullPath().utf8_string(), file);

    // The non-empty check keeps an unreadable build file from making the comparison below pass
    // against an empty extraction.
    const std::string built = ReadBytes(QUARNEL_EMBEDDED_PETRAN);
    ASSERT_FALSE(built.empty());
    // Compared with == inside EXPECT_TRUE so that a failure does not print both binary files.
    EXPECT_TRUE(ReadBytes(file) == built) << "the extracted translator differs from the built one";
}

TEST_F(MainWindowTest, UnusableTemporaryFolderShowsTheBoxAndTheWindowStillOpens)
{
    // A missing path fails with ENOENT; a plain file where a folder is expected fails with
    // ENOTDIR.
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
        // Standard error must hold exactly the header line and one "path: reason" line.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Unable to extract petran.exe\n" + temporary + ": " + std::strerror(c.error) + "\n");
        EXPECT_FALSE(TranslatorPath().IsOk());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
        // The window still builds its single child even though extraction failed.
        EXPECT_EQ(frame->GetChildren().size(), 1u);
        CloseWindow(true);
        EXPECT_FALSE(m_window);
    }
    // Only the file this test made is left: neither failure created a folder.
    EXPECT_EQ(Entries(m_scratch.Path()), std::vector<std::string>{"plain-file"});
}

TEST_F(MainWindowTest, TheFolderIsHeldForTheWindowsWholeLife)
{
    OpenWindow();
    const std::string folder = TranslatorPath().GetPath().utf8_string();
    // flock locks belong to the open file description, so this separate open conflicts with the
    // window's lock even inside the same process.
    const int lock = open((folder + "/owner.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_NE(lock, -1);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), -1) << "nobody holds the lock of a live folder";
    close(lock);

    // A stale sweep must leave a folder whose lock is held untouched; only closing the window
    // removes it.
    RemoveStalePrivateFolders(m_scratch.Path()); // as another program's start would
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"owner.lock", "petran.exe"}));
    CloseWindow(false);
    EXPECT_TRUE(Entries(m_scratch.Path()).empty());
}

namespace {

// A folder on a small tmpfs of its own (mounted with `flags`, such as noexec). The mount is made
// in a mount namespace of this process's own, so it is gone with the process however the test
// ends; programs this process starts see it too.
class SmallFileSystem {
public:
    // Each step runs only when every earlier step worked, and m_problem keeps the first failure as
    // the reason to skip.
    SmallFileSystem(const std::string& path, unsigned long flags, const std::string& size) : m_path(path)
    {
        // Static, so unshare and the private remount happen once per process; later instances
        // reuse that first outcome, including a failure.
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
        const std::string options = "size=" + size + ",mode=0700";
        // MS_NOSUID and MS_NODEV are always added to the caller's flags; size is a tmpfs size such
        // as "4m", and mode=0700 makes the mount's root owner-only.
        if (m_problem.empty() && mount("tmpfs", path.c_str(), "tmpfs", flags | MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            m_problem = "mount -t tmpfs: " + std::string(std::strerror(errno));
        m_mounted = m_problem.empty();
        if (!m_mounted)
            m_problem = "this machine does not let the test mount a tmpfs (" + m_problem + ")";
    }
    // MNT_DETACH detaches the mount even if files on it are still open.
    ~SmallFileSystem()
    {
        if (m_mounted)
            umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Why the folder could not be made, as the reason to skip; empty when it was made.
    const std::string& Problem() const { return m_problem; }
    std::string operator/(const std::string& name) const { return m_path + '/' + name; }
    const std::string& Path() const { return m_path; }

    // Fills the file system to the last byte, as a disk that has run full.
    void Fill() const
    {
        const int fd = open((m_path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_NE(fd, -1);
        const std::string block(4096, 'x');
        // write also returns a positive count for a partial block, so this loop stops only at a
        // failing or zero write.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        // One byte at a time takes whatever the block loop could not, so no free byte is left.
        while (write(fd, block.data(), 1) > 0) {
        }
        // The failure that ended the loops must be a full disk, not some other error.
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
    }

private:
    std::string m_path;
    std::string m_problem;
    bool m_mounted = false;
};

// mkdir's mode is reduced by the umask, so chmod sets it exactly: 0777 under umask 022 would
// otherwise end up 0755.
std::string MakeFolder(const std::string& path, mode_t mode)
{
    EXPECT_EQ(mkdir(path.c_str(), mode), 0) << path;
    chmod(path.c_str(), mode);
    return path;
}

// Appended right after a folder's path in the expected standard error.
constexpr char kNoExecWords[] = ": its file system is mounted noexec, so programs can't run from it";

} // namespace

TEST_F(MainWindowTest, TemporaryFolderThatCannotRunProgramsFallsBackToAPerUserFolder)
{
    SmallFileSystem noexec(m_scratch / "noexec", MS_NOEXEC, "4m");
    if (!noexec.Problem().empty())
        GTEST_SKIP() << noexec.Problem();
    const std::string temporary = MakeFolder(noexec / "tmp", 0700);
    TemporaryFolder() = wxString::FromUTF8(temporary);
    const std::string runtime = MakeFolder(m_scratch / "run", 0700);
    // Writable by everyone, so it must be refused as a parent.
    const std::string shared = MakeFolder(m_scratch / "shared", 0777);
    const std::string home = MakeFolder(m_scratch / "home", 0700);
    const std::string noexecRuntime = MakeFolder(noexec / "run", 0700);
    const std::string built = ReadBytes(QUARNEL_EMBEDDED_PETRAN);

    // Each case names the environment and the parent the private folder must land in:
    // XDG_RUNTIME_DIR itself, then XDG_CACHE_HOME/quarnel, then ~/.cache/quarnel when the runtime
    // folder is noexec or shared and the cache variable is unusable.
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
        // The parent holds only the private folder.
        EXPECT_EQ(Entries(c.expectedParent).size(), 1u);
        // The folder's name must carry this process's id.
        EXPECT_EQ(PrivateFolderOwner(folder.substr(folder.rfind('/') + 1)), getpid());
        struct stat info {};
        ASSERT_EQ(lstat(c.expectedParent.c_str(), &info), 0);
        // The parent grants nothing to group or others.
        EXPECT_EQ(info.st_mode & 077, 0u);
        EXPECT_TRUE(ReadBytes(translator) == built);
        // Running it proves the chosen file system lets programs execute.
        EXPECT_TRUE(RunsToSuccess({translator, "-h"})) << "the extracted translator does not run";
        // Nothing is left behind in the noexec temporary folder that was tried first.
        EXPECT_TRUE(Entries(temporary).empty());

        // When the runtime folder is used, no cache folder may have been made under HOME on the
        // way.
        if (c.expectedParent == runtime) {
            EXPECT_TRUE(Entries(home).empty()) << "a cache folder was made that is not used";
        }

        CloseWindow(false);
        // Closing removes the private folder but keeps its parent, which Entries can still list.
        EXPECT_TRUE(Entries(c.expectedParent).empty());
    }
    EXPECT_TRUE(Entries(shared).empty());
}

TEST_F(MainWindowTest, NoFolderThatCanRunProgramsShowsTheBoxAndSaysWhyOnStandardError)
{
    SmallFileSystem noexec(m_scratch / "noexec", MS_NOEXEC, "4m");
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
        // The reasons follow the order the places are tried: the temporary folder,
        // XDG_RUNTIME_DIR, then the cache folder.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to extract petran.exe\n" + temporary + kNoExecWords +
                                                              "\nXDG_RUNTIME_DIR is not set\n" + c.cacheProblem + "\n");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_FALSE(TranslatorPath().IsOk());
        CloseWindow(true);
        EXPECT_TRUE(Entries(temporary).empty());
        // The cache path is named in the reason but must not have been created.
        EXPECT_TRUE(Entries(noexecHome).empty()) << "a cache folder was made where nothing can run";
    }
}

// A temporary folder on a file system that is full: the box the program promises, alone, and the
// system's reason on standard error.
TEST_F(MainWindowTest, FullTemporaryFolderGivesTheRealReasonAndOneBox)
{
    // Flags 0 keep the tmpfs executable, so lack of space is the only problem.
    SmallFileSystem full(m_scratch / "full", 0, "1m");
    if (!full.Problem().empty())
        GTEST_SKIP() << full.Problem();
    // Filled before the program sees the folder, so creating the private folder succeeds and
    // writing the translator fails.
    full.Fill();
    TemporaryFolder() = wxString::FromUTF8(full.Path());

    Okno* frame = nullptr;
    testing::internal::CaptureStderr();
    // The toolkit's own error reports go to standard error in the tests, where they would show.
    wxTEST_DIALOG(frame = OpenWindow(), ExpectExtractionFailureBox());
    const std::string said = testing::internal::GetCapturedStderr();
    // The message names the private folder made for this process, so only its start and end can be
    // fixed.
    const std::string start = "Unable to extract petran.exe\n" + full / "quarnel-" + std::to_string(getpid()) + "-";
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    EXPECT_TRUE(said.ends_with("/petran.exe: No space left on device\n")) << said;
    // Exactly two lines: no toolkit error reports besides the program's own.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(TranslatorPath().IsOk());
    CloseWindow(true);
    // Only the filler remains: the partly written folder was removed.
    EXPECT_EQ(Entries(full.Path()), std::vector<std::string>{"filler"}) << "a part of the translator was left";
}

namespace {

// Waits for `done` while the toolkit goes on handling events (the end of a process started here).
bool WaitPumping(const std::function<bool()>& done, int seconds)
{
    // Events are pumped before each check so handlers such as wxEVT_END_PROCESS can run while
    // waiting.
    return WaitFor(
        [&] {
            guitest::PumpEvents(20);
            return done();
        },
        std::chrono::seconds(seconds));
}

} // namespace

// The same as the user meets it: the program started with TMPDIR on the full file system shows
// one box, the program's own, and the main window once it is answered.
TEST(FullTemporaryFolder, TheProgramShowsOneBoxOnTheScreen)
{
    // Fails rather than skips, since without a window manager the window checks below mean
    // nothing.
    if (!screen::WindowManagerRunning())
        FAIL() << "no window manager on the display (run under with-window-manager.sh)";
    ScratchFolder scratch;
    SmallFileSystem full(scratch / "full", 0, "1m");
    if (!full.Problem().empty())
        GTEST_SKIP() << full.Problem();
    full.Fill();

    wxProcess program;
    bool ended = false;
    // Set from the toolkit's end-of-process event, which only arrives while events are pumped.
    program.Bind(wxEVT_END_PROCESS, [&](wxProcessEvent&) { ended = true; });
    const long pid = StartOnItsOwn(QUARNEL_PROGRAM, program,
                                   {{"TMPDIR", wxString::FromUTF8(full.Path())}, {"GSETTINGS_BACKEND", "memory"}});
    ASSERT_GT(pid, 0);
    std::string errors;
    // Each poll also drains the child's standard error into errors, so the text is there even if
    // the program must be killed.
    auto waitFor = [&](const std::function<bool()>& done, int seconds) {
        return WaitPumping(
            [&] {
                TakeErrors(program, errors);
                return done();
            },
            seconds);
    };
    std::vector<screen::ShownWindow> shown;
    // Waits up to 20 seconds for any window of the program to show.
    EXPECT_TRUE(waitFor([&] { return !(shown = screen::WindowsOf(static_cast<pid_t>(pid))).empty(); }, 20));
    // Gives a second box two seconds to appear before the windows are counted.
    guitest::PumpEvents(2000); // time for a second box, if one comes
    shown = screen::WindowsOf(static_cast<pid_t>(pid));
    std::vector<std::string> titles;
    for (const screen::ShownWindow& window : shown)
        titles.push_back(window.title);
    EXPECT_EQ(titles, std::vector<std::string>{"Message"});

    // Answered as a user does, box after box; then the main window shows and is closed.
    bool mainWindowShown = false;
    // At most three rounds: close the main window once it is the only one, otherwise press Return
    // on a box, preferring one titled "Message".
    for (int boxes = 0; boxes < 3 && !ended; ++boxes) {
        const std::vector<screen::ShownWindow> message = screen::WindowsOf(static_cast<pid_t>(pid), "Message");
        const std::vector<screen::ShownWindow> any = screen::WindowsOf(static_cast<pid_t>(pid));
        const std::vector<screen::ShownWindow> main = screen::WindowsOf(static_cast<pid_t>(pid), "Quarnelv3 by Tovendi");
        if (!main.empty() && any.size() == 1) {
            mainWindowShown = true;
            EXPECT_EQ(std::system(("wmctrl -i -c " + std::to_string(main[0].id)).c_str()), 0);
            break;
        }
        // With no window showing, this round is spent without pressing anything.
        if (any.empty())
            continue;
        const unsigned long box = message.empty() ? any.front().id : message.front().id;
        std::system(("xdotool windowactivate --sync " + std::to_string(box) + " key Return >/dev/null 2>&1").c_str());
        // Waits until the box is gone or no longer viewable, then for the next window or the
        // program's end.
        waitFor([&] { return !screen::Describe(box) || !screen::Describe(box)->viewable; }, 5);
        waitFor([&] { return !screen::WindowsOf(static_cast<pid_t>(pid)).empty() || ended; }, 10);
    }
    EXPECT_TRUE(mainWindowShown) << "the main window did not show once the box was answered";
    // On a hang the titles still shown and the standard error go into the failure after the
    // program is killed.
    if (!waitFor([&] { return ended; }, 20)) {
        std::string left;
        for (const screen::ShownWindow& window : screen::WindowsOf(static_cast<pid_t>(pid)))
            left += " \"" + window.title + "\"";
        wxProcess::Kill(static_cast<int>(pid), wxSIGKILL);
        FAIL() << "the program did not close; its windows on screen:" << (left.empty() ? " none" : left)
               << "; its standard error:\n"
               << errors;
    }
    // A last drain picks up output written just before the program ended.
    TakeErrors(program, errors);
    EXPECT_NE(errors.find("/petran.exe: No space left on device\n"), std::string::npos) << errors;
}
