// The real program, started as its own process on the tests' display and stopped from outside.
#include "main_window_fixture.h"
#include "scratch_folder.h"
#include "screen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts quarnel with `args` and the environment of this process changed by `overrides`.
pid_t StartProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& overrides)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (!overrides.contains(entry.substr(0, entry.find('='))))
            environment.push_back(entry);
    }
    for (const auto& [name, value] : overrides)
        environment.push_back(name + '=' + value);

    std::vector<char*> argv{const_cast<char*>(QUARNEL_PROGRAM)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawn(&pid, QUARNEL_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// Waits for the process to end; kills it if it does not, so no test leaves it behind.
bool WaitForExit(pid_t pid, int& status)
{
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ended;
}

} // namespace

TEST(ProgramProcess, SignalsCloseTheProgramAndLeaveNothingInTheTemporaryFolder)
{
    const std::string expected = ReadBytes(QUARNEL_EMBEDDED_PETRAN);
    ASSERT_FALSE(expected.empty());

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder tmpdir, tmp, temp;
        // A folder a crashed run left behind: the start removes it.
        const std::string stale = "quarnel-" + std::to_string(EndedProcessId()) + "-Stale0";
        ASSERT_EQ(mkdir((tmpdir / stale).c_str(), 0700), 0);
        WriteBytes(tmpdir / (stale + "/petran.exe"), "left over");

        // TMPDIR wins over TMP and TEMP; arguments are ignored.
        const pid_t pid = StartProgram({"--no-such-option", "file.exe"},
                                       {{"TMPDIR", tmpdir.Path()}, {"TMP", tmp.Path()}, {"TEMP", temp.Path()}});
        ASSERT_GT(pid, 0);
        const std::string folderName = "quarnel-" + std::to_string(pid) + "-";
        std::string translator;
        const bool extracted = WaitFor(
            [&] {
                for (const std::string& name : Entries(tmpdir.Path())) {
                    if (name.rfind(folderName, 0) == 0)
                        translator = tmpdir / (name + "/petran.exe");
                }
                return !translator.empty() && ReadBytes(translator) == expected;
            },
            30s);
        EXPECT_TRUE(extracted) << "no translator appeared in TMPDIR";
        EXPECT_TRUE(Entries(tmp.Path()).empty());
        EXPECT_TRUE(Entries(temp.Path()).empty());
        if (extracted) {
            EXPECT_EQ(Entries(tmpdir.Path()).size(), 1u) << "the stale folder is still there";
        }

        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        ASSERT_TRUE(WaitForExit(pid, status)) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(Entries(tmpdir.Path()).empty());
    }
}

namespace {

const char* const kTitle = "Quarnelv3 by Tovendi";

// Where the buttons are in the window, taken from a main window built here: the same code, fonts
// and font scale as the program's.
struct ButtonPlaces {
    wxPoint openFile, compress, changeHeapSize;
};

class ProgramDialogTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (!screen::WindowManagerRunning())
            FAIL() << "no window manager on the display (run under with-window-manager.sh)";
        MainWindowTest::SetUp();
        Okno* frame = OpenWindow();
        auto centre = [frame](const char* label) {
            wxWindow* button = wxWindow::FindWindowByLabel(label, frame);
            EXPECT_NE(button, nullptr) << label;
            return button ? frame->ScreenToClient(button->GetScreenRect().GetPosition()) +
                                wxPoint(button->GetSize().x / 2, button->GetSize().y / 2)
                          : wxPoint();
        };
        m_places = {centre("Open file"), centre("Compress"), centre("Change HEAP size")};
        CloseWindow(true);
    }

public: // for the steps that open each dialog
    // The program's window called `title`, once it is on screen.
    unsigned long WindowOf(pid_t pid, const std::string& title)
    {
        unsigned long id = 0;
        WaitFor(
            [&] {
                const auto found = screen::WindowsOf(pid, title);
                id = found.empty() ? 0 : found.front().id;
                return id != 0;
            },
            15s);
        return id;
    }

    static void Xdotool(const std::string& arguments)
    {
        const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    void ClickAt(unsigned long window, wxPoint place)
    {
        Xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(place.x) + " " +
                std::to_string(place.y) + " click 1");
    }

    // Picks `file` in the program's open-file dialog, typing its path as a user would.
    void ChooseFile(pid_t pid, unsigned long window, const std::string& file)
    {
        ClickAt(window, m_places.openFile);
        ASSERT_NE(WindowOf(pid, "Select file..."), 0u) << "no open-file dialog";
        Xdotool("type --delay 15 '" + file + "'");
        std::this_thread::sleep_for(300ms);
        Xdotool("key Return");
        ASSERT_TRUE(WaitFor([&] { return screen::WindowsOf(pid, "Select file...").empty(); }, 10s));
    }

    ButtonPlaces m_places;
};

std::string TranslatorOf(const ScratchFolder& tmpdir, pid_t pid)
{
    const std::string prefix = "quarnel-" + std::to_string(pid) + "-";
    std::string translator;
    WaitFor(
        [&] {
            for (const std::string& name : Entries(tmpdir.Path()))
                if (name.rfind(prefix, 0) == 0 && !ReadBytes(tmpdir / (name + "/petran.exe")).empty())
                    translator = tmpdir / (name + "/petran.exe");
            return !translator.empty();
        },
        20s);
    return translator;
}

// Sends `signal` and expects the program to end normally with status 0, its folder gone.
void StopAndExpectACleanEnd(pid_t pid, int signal, const ScratchFolder& tmpdir)
{
    ASSERT_EQ(kill(pid, signal), 0);
    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, status)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Entries(tmpdir.Path()).empty()) << "the private folder is still there";
}

bool ProcessExists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}

const char* const kImage = "eka2l1/EKA2L1HW.exe";

TEST_F(ProgramDialogTest, CloseRequestDuringARunWaitsForTheRunThenCloses)
{
    const std::string source = std::string(QUARNEL_CORPUS_DIR) + "/" + kImage;
    const std::string original = ReadBytes(source);
    if (original.empty())
        GTEST_SKIP() << "corpus image not found under " << QUARNEL_CORPUS_DIR;
    ScratchFolder work;
    // What a whole run makes of the file, from the translator run directly.
    WriteBytes(work / "expected.exe", original);
    ASSERT_EQ(std::system(("'" PETRAN_EXE "' -compress -compressionmethod deflate '" + work / "expected.exe" +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0);
    const std::string rewritten = ReadBytes(work / "expected.exe");

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder tmpdir;
        const std::string file = work / "image.exe";
        WriteBytes(file, original);
        const std::string started = work / "started";
        std::remove(started.c_str());

        const pid_t pid = StartProgram({}, {{"TMPDIR", tmpdir.Path()}, {"GSETTINGS_BACKEND", "memory"}});
        ASSERT_GT(pid, 0);
        const std::string translator = TranslatorOf(tmpdir, pid);
        ASSERT_FALSE(translator.empty()) << "no translator appeared";
        // A slow translator in its place: says it started, waits, then does the real work.
        WriteBytes(translator + ".new",
                   "#!/bin/sh\necho $$ > '" + started + "'\nsleep 2\nexec '" PETRAN_EXE "' \"$@\"\n");
        ASSERT_EQ(chmod((translator + ".new").c_str(), 0700), 0);
        ASSERT_EQ(rename((translator + ".new").c_str(), translator.c_str()), 0);

        const unsigned long window = WindowOf(pid, kTitle);
        ASSERT_NE(window, 0u) << "no main window";
        ChooseFile(pid, window, file);
        ClickAt(window, m_places.compress);
        ASSERT_TRUE(WaitFor([&] { return !ReadBytes(started).empty(); }, 10s)) << "the run did not start";
        const pid_t child = std::stoi(ReadBytes(started));

        StopAndExpectACleanEnd(pid, signal, tmpdir);
        EXPECT_FALSE(ProcessExists(child)) << "the translator was left running";
        const std::string after = ReadBytes(file);
        EXPECT_TRUE(after == original || after == rewritten) << "the file is neither the old nor the new one";
    }
}

TEST_F(ProgramDialogTest, CloseRequestEndsAnOpenDialogAndClosesTheProgram)
{
    ScratchFolder work;
    const std::string file = work / "notes.exe";
    WriteBytes(file, "not a Symbian image\n");

    const struct {
        const char* dialog;
        bool extractionFails;
        std::function<void(ProgramDialogTest&, pid_t, unsigned long)> open;
    } cases[] = {
        {"Message", true, {}},
        {"Select file...", false,
         [](ProgramDialogTest& test, pid_t, unsigned long window) { test.ClickAt(window, test.m_places.openFile); }},
        {"Maximum HEAP size", false,
         [file](ProgramDialogTest& test, pid_t pid, unsigned long window) {
             test.ChooseFile(pid, window, file);
             test.ClickAt(window, test.m_places.changeHeapSize);
         }},
        {"Error", false,
         [file](ProgramDialogTest& test, pid_t pid, unsigned long window) {
             test.ChooseFile(pid, window, file);
             test.ClickAt(window, test.m_places.compress);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        ScratchFolder tmpdir;
        std::map<std::string, std::string> environment{{"TMPDIR", tmpdir.Path()}, {"GSETTINGS_BACKEND", "memory"}};
        if (c.extractionFails) {
            // Folders in which nothing can be made, not even by root.
            for (const char* variable : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
                environment[variable] = "/proc";
        }
        const pid_t pid = StartProgram({}, environment);
        ASSERT_GT(pid, 0);
        if (c.open) {
            const unsigned long window = WindowOf(pid, kTitle);
            ASSERT_NE(window, 0u) << "no main window";
            c.open(*this, pid, window);
        }
        EXPECT_NE(WindowOf(pid, c.dialog), 0u) << "the dialog did not show";

        StopAndExpectACleanEnd(pid, SIGTERM, tmpdir);
    }
}

} // namespace
