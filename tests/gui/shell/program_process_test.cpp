// The real program, started as its own process on the tests' display and stopped from outside.
#include "main_window_fixture.h"
#include "scratch_folder.h"
#include "screen.h"

#include "support/image_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts quarnel with `args` and the environment of this process changed by `overrides`; its
// standard error goes to the file `errors` when one is named.
pid_t StartProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& overrides,
                   const std::string& errors = {})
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, QUARNEL_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : pid;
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

// What `command` prints, less the line's end.
std::string OutputOf(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Where the buttons are in the window, taken from a main window built here: the same code, fonts
// and font scale as the program's.
struct ButtonPlaces {
    wxPoint openFile, compress, changeHeapSize;
};

// Where the window is once the window manager has done placing it. A new window can be moved once
// it is on screen (metacity places the frame again when it knows its size, under load a moment
// later), and a user clicks what stays there, not the first place it flashed up at.
std::optional<screen::ShownWindow> SettledPlace(unsigned long window)
{
    std::optional<screen::ShownWindow> last = screen::Describe(window);
    WaitFor(
        [&] {
            std::this_thread::sleep_for(300ms);
            const auto now = screen::Describe(window);
            const bool still = now && last && now->client == last->client && now->frame == last->frame;
            last = now;
            return still;
        },
        10s);
    return last;
}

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

    // Where the window is and what has the keyboard, for a failure's message.
    static std::string WhereItIs(unsigned long window)
    {
        const auto shown = screen::Describe(window);
        if (!shown)
            return "the window is gone";
        return "the window at " + std::to_string(shown->client.x) + "," + std::to_string(shown->client.y) + " (" +
               std::to_string(shown->client.width) + "x" + std::to_string(shown->client.height) +
               "), the pointer at " + OutputOf("xdotool getmouselocation 2>/dev/null") + ", the keyboard with \"" +
               OutputOf("xdotool getwindowfocus getwindowname 2>/dev/null") + "\"";
    }

    // Clicks `place` in the window where the window manager left it, as a user clicks what stays
    // on screen: a window just shown can still be moved (or, under load, still be on its way).
    void ClickAt(unsigned long window, wxPoint place)
    {
        const auto shown = SettledPlace(window);
        ASSERT_TRUE(shown.has_value()) << "the window is gone";
        Xdotool("mousemove " + std::to_string(shown->client.x + place.x) + " " +
                std::to_string(shown->client.y + place.y) + " click 1");
    }

    // Picks `file` in the program's open-file dialog, typing its path as a user would.
    void ChooseFile(pid_t pid, unsigned long window, const std::string& file)
    {
        ClickAt(window, m_places.openFile);
        const unsigned long dialog = WindowOf(pid, "Select file...");
        ASSERT_NE(dialog, 0u) << "no open-file dialog; " << WhereItIs(window);
        // Typing goes to the window with the keyboard. xfwm4 now and then leaves it with the main
        // window; a user then clicks the dialog first.
        if (!WaitFor([&] { return OutputOf("xdotool getwindowfocus 2>/dev/null") == std::to_string(dialog); }, 5s))
            Xdotool("windowactivate --sync " + std::to_string(dialog));
        Xdotool("type --delay 15 '" + file + "'");
        std::this_thread::sleep_for(300ms);
        Xdotool("key Return");
        ASSERT_TRUE(WaitFor([&] { return screen::WindowsOf(pid, "Select file...").empty(); }, 10s));
    }

    ButtonPlaces m_places;
};

std::string TranslatorOf(const std::string& folder, pid_t pid)
{
    const std::string prefix = "quarnel-" + std::to_string(pid) + "-";
    std::string translator;
    WaitFor(
        [&] {
            for (const std::string& name : Entries(folder))
                if (name.rfind(prefix, 0) == 0 && !ReadBytes(folder + "/" + name + "/petran.exe").empty())
                    translator = folder + "/" + name + "/petran.exe";
            return !translator.empty();
        },
        20s);
    return translator;
}

// Expects the program to end normally with status 0, its folder gone, and (when its standard
// error went to the file `errors`) without a warning of the toolkit's libraries on the way: GLib's,
// GDK's and GTK's all read "(quarnel:PID): Domain-LEVEL **: ...", and look like a crash to a user
// watching the terminal.
void ExpectACleanEnd(pid_t pid, const std::string& tmpdir, const std::string& errors = {})
{
    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, status)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Entries(tmpdir).empty()) << "the private folder is still there";
    if (!errors.empty()) {
        const std::string text = ReadBytes(errors);
        for (const char* level : {"-WARNING **", "-CRITICAL **", "-ERROR **"})
            EXPECT_EQ(text.find(level), std::string::npos) << "standard error:\n" << text;
    }
}

bool ProcessExists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}

std::string WindowArgument(unsigned long window)
{
    return std::to_string(window);
}

// A way to ask the program to close: a signal to the process, the window manager's close of a
// window as a user asks for it, or another X client destroying the window outright.
struct CloseRequest {
    const char* what;
    void (*ask)(pid_t pid, unsigned long window);
    bool needsMainWindow = true;
    bool toTheBox = false; // given the box's window instead of the main window's
};

const CloseRequest kSignals[] = {
    {"SIGTERM", [](pid_t pid, unsigned long) { EXPECT_EQ(kill(pid, SIGTERM), 0); }, false},
    {"SIGINT", [](pid_t pid, unsigned long) { EXPECT_EQ(kill(pid, SIGINT), 0); }, false},
    {"SIGHUP", [](pid_t pid, unsigned long) { EXPECT_EQ(kill(pid, SIGHUP), 0); }, false},
};

// The close box is the right-most button of the title bar under the window managers tested, about
// as wide as the bar is high.
void ClickCloseBox(pid_t, unsigned long window)
{
    const auto shown = SettledPlace(window);
    ASSERT_TRUE(shown.has_value());
    const int titleBar = shown->client.y - shown->frame.y;
    ASSERT_GT(titleBar, 0) << "the window has no title bar";
    const int x = shown->client.GetRight() - titleBar / 2, y = shown->frame.y + titleBar / 2;
    ProgramDialogTest::Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void WmctrlClose(pid_t, unsigned long window)
{
    const std::string command = "wmctrl -i -c " + WindowArgument(window) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void DestroyFromOutside(pid_t, unsigned long window)
{
    ProgramDialogTest::Xdotool("windowclose " + WindowArgument(window));
}

// Alt+F4 as a user presses it: once one of the program's windows has the keyboard (the box, when
// one is open), to whichever window the window manager holds focused.
void PressAltF4(pid_t pid, unsigned long)
{
    const std::string ours = std::to_string(pid);
    EXPECT_TRUE(WaitFor([&] { return OutputOf("xdotool getwindowfocus getwindowpid 2>/dev/null") == ours; }, 10s))
        << "no window of the program has the keyboard";
    std::this_thread::sleep_for(300ms); // a user sees the window before pressing
    ProgramDialogTest::Xdotool("key --clearmodifiers alt+F4");
}

const std::vector<CloseRequest> kWindowManagerCloses = {
    {"wmctrl -c", WmctrlClose},
    {"the close box", ClickCloseBox},
    {"destroyed by another X client", DestroyFromOutside},
    {"Alt+F4", PressAltF4, false},
};

const char* const kImage = "eka2l1/EKA2L1HW.exe";

// What a whole deflate run makes of `bytes`, from the translator run directly (in `work`).
std::string CompressedByTranslator(const ScratchFolder& work, const std::string& bytes)
{
    const std::string file = work / "expected.exe";
    WriteBytes(file, bytes);
    std::system(("'" PETRAN_EXE "' -compress -compressionmethod deflate '" + file + "' >/dev/null 2>&1").c_str());
    return ReadBytes(file);
}

class ProgramCloseTest : public ProgramDialogTest {
protected:
    // Starts a run of a slow translator and asks for each close in the middle of it: the program
    // lets the run end (or ends it), then closes cleanly.
    void CloseDuringARun(const std::vector<CloseRequest>& requests)
    {
        const std::string source = std::string(QUARNEL_CORPUS_DIR) + "/" + kImage;
        const std::string original = ReadBytes(source);
        if (original.empty())
            GTEST_SKIP() << "corpus image not found under " << QUARNEL_CORPUS_DIR;
        ScratchFolder work;
        const std::string rewritten = CompressedByTranslator(work, original);

        for (const CloseRequest& request : requests) {
            SCOPED_TRACE(request.what);
            ScratchFolder tmpdir;
            const std::string file = work / "image.exe";
            WriteBytes(file, original);
            const std::string started = work / "started";
            std::remove(started.c_str());

            const std::string errors = work / "errors";
            const pid_t pid = StartProgram({}, {{"TMPDIR", tmpdir.Path()}, {"GSETTINGS_BACKEND", "memory"}}, errors);
            ASSERT_GT(pid, 0);
            const std::string translator = TranslatorOf(tmpdir.Path(), pid);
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

            request.ask(pid, window);
            ExpectACleanEnd(pid, tmpdir.Path(), errors);
            EXPECT_FALSE(ProcessExists(child)) << "the translator was left running";
            const std::string after = ReadBytes(file);
            EXPECT_TRUE(after == original || after == rewritten) << "the file is neither the old nor the new one";
        }
    }

    // Opens each kind of dialog and asks for each close while it shows: the dialog ends and the
    // program closes cleanly, the user's file old or new.
    void CloseDuringADialog(const std::vector<CloseRequest>& requests)
    {
        ScratchFolder work;
        const std::string file = work / "notes.exe";
        const std::string notes = "not a Symbian image\n";
        const std::vector<std::uint8_t> fixture = quarnel::test::Fixture().bytes();
        const std::string image(fixture.begin(), fixture.end());
        const std::string compressed = CompressedByTranslator(work, image);
        ASSERT_NE(compressed, image) << "the translator did not compress the image";

        const struct {
            const char* dialog;
            bool extractionFails;
            bool coversTitleBar;
            const std::string& before; // the file's content at the start
            const std::string& after;  // and once the operation asked for has run
            std::function<void(ProgramDialogTest&, pid_t, unsigned long)> open;
        } cases[] = {
            {"Message", true, false, notes, notes, {}},
            {"Select file...", false, true, notes, notes,
             [](ProgramDialogTest& test, pid_t, unsigned long window) {
                 test.ClickAt(window, test.m_places.openFile);
             }},
            {"Maximum HEAP size", false, false, image, image,
             [file](ProgramDialogTest& test, pid_t pid, unsigned long window) {
                 test.ChooseFile(pid, window, file);
                 test.ClickAt(window, test.m_places.changeHeapSize);
             }},
            {"Error", false, false, notes, notes,
             [file](ProgramDialogTest& test, pid_t pid, unsigned long window) {
                 test.ChooseFile(pid, window, file);
                 test.ClickAt(window, test.m_places.compress);
             }},
            {"Info", false, false, image, compressed,
             [file](ProgramDialogTest& test, pid_t pid, unsigned long window) {
                 test.ChooseFile(pid, window, file);
                 test.ClickAt(window, test.m_places.compress);
             }},
        };
        for (const CloseRequest& request : requests) {
            for (const auto& c : cases) {
                // The box of a failed extraction shows before the main window does, and the file
                // dialog covers the main window's title bar.
                if ((c.extractionFails && request.needsMainWindow) ||
                    (c.coversTitleBar && request.ask == ClickCloseBox && !request.toTheBox))
                    continue;
                SCOPED_TRACE(std::string(request.what) + " with \"" + c.dialog + "\" open");
                WriteBytes(file, c.before);
                ScratchFolder tmpdir;
                std::map<std::string, std::string> environment{{"TMPDIR", tmpdir.Path()},
                                                               {"GSETTINGS_BACKEND", "memory"}};
                if (c.extractionFails) {
                    // Folders in which nothing can be made, not even by root.
                    for (const char* variable : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
                        environment[variable] = "/proc";
                }
                const std::string errors = work / "errors";
                const pid_t pid = StartProgram({}, environment, errors);
                ASSERT_GT(pid, 0);
                unsigned long window = 0;
                if (c.open) {
                    window = WindowOf(pid, kTitle);
                    ASSERT_NE(window, 0u) << "no main window";
                    c.open(*this, pid, window);
                }
                const unsigned long box = WindowOf(pid, c.dialog);
                EXPECT_NE(box, 0u) << "the dialog did not show";

                request.ask(pid, request.toTheBox ? box : window);
                ExpectACleanEnd(pid, tmpdir.Path(), errors);
                const std::string now = ReadBytes(file);
                EXPECT_TRUE(now == c.before || now == c.after) << "the file is neither the old nor the new one";
            }
        }
    }
};

TEST_F(ProgramCloseTest, SignalDuringARunWaitsForTheRunThenCloses)
{
    CloseDuringARun({std::begin(kSignals), std::end(kSignals)});
}

TEST_F(ProgramCloseTest, WindowManagerCloseDuringARunWaitsForTheRunThenCloses)
{
    CloseDuringARun(kWindowManagerCloses);
}

TEST_F(ProgramCloseTest, SignalEndsAnOpenDialogAndClosesTheProgram)
{
    CloseDuringADialog({kSignals[0]});
}

TEST_F(ProgramCloseTest, WindowManagerCloseEndsAnOpenDialogAndClosesTheProgram)
{
    std::vector<CloseRequest> requests = kWindowManagerCloses;
    // The window manager sends it the same close as Alt+F4 to the box.
    requests.push_back({"the box's close box", ClickCloseBox, false, true});
    CloseDuringADialog(requests);
}

TEST_F(ProgramCloseTest, WindowManagerCloseOfTheIdleWindowClosesTheProgram)
{
    for (const CloseRequest& request : kWindowManagerCloses) {
        SCOPED_TRACE(request.what);
        ScratchFolder tmpdir, work;
        const std::string errors = work / "errors";
        const pid_t pid = StartProgram({}, {{"TMPDIR", tmpdir.Path()}, {"GSETTINGS_BACKEND", "memory"}}, errors);
        ASSERT_GT(pid, 0);
        ASSERT_FALSE(TranslatorOf(tmpdir.Path(), pid).empty()) << "no translator appeared";
        const unsigned long window = WindowOf(pid, kTitle);
        ASSERT_NE(window, 0u) << "no main window";
        request.ask(pid, window);
        ExpectACleanEnd(pid, tmpdir.Path(), errors);
    }
}

// The temporary folder is the one the user set, as it was given: a name in any script is used, and
// one that is missing is reported rather than passed over for another folder.
TEST_F(ProgramCloseTest, TheTemporaryFolderIsTakenAsGiven)
{
    ScratchFolder scratch, tmp;
    const std::string named = scratch / "tmp-\xC5\x81\xC3\xB3" "d\xC5\xBA-\xE6\x97\xA5\xE6\x9C\xAC"; // "tmp-Łódź-日本"
    ASSERT_EQ(mkdir(named.c_str(), 0700), 0);
    const std::string missing = scratch / "missing";
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        const pid_t pid = StartProgram({}, {{"TMPDIR", named}, {"TMP", tmp.Path()}, {"LC_ALL", locale}});
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(TranslatorOf(named, pid).empty()) << "no translator in TMPDIR";
        ASSERT_NE(WindowOf(pid, kTitle), 0u) << "no main window";
        EXPECT_TRUE(Entries(tmp.Path()).empty()) << "the translator went elsewhere";
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        ExpectACleanEnd(pid, named);
    }
    {
        SCOPED_TRACE("missing");
        const pid_t pid = StartProgram({}, {{"TMPDIR", missing}, {"TMP", tmp.Path()}, {"LC_ALL", "C.UTF-8"}});
        ASSERT_GT(pid, 0);
        EXPECT_NE(WindowOf(pid, "Message"), 0u) << "the failed extraction was not reported";
        EXPECT_TRUE(Entries(tmp.Path()).empty()) << "the translator went elsewhere";
        EXPECT_FALSE(std::filesystem::exists(FsPath(missing)));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        ExpectACleanEnd(pid, tmp.Path());
    }
}

// Without a locale (no LANG, as in minimal installs and containers) or in the C locale, the C
// library's character set is ASCII; a name beyond it given on the command line still reaches the
// translator whole. (Names from the open-file dialog and from drops come from GTK, in UTF-8.)
using ProgramNamesTest = ProgramDialogTest;
TEST_F(ProgramNamesTest, NamesBeyondAsciiWorkWithoutALocale)
{
    const std::vector<std::uint8_t> image = quarnel::test::Fixture().bytes();
    const struct {
        const char* what;
        std::map<std::string, std::string> locale;
    } locales[] = {
        {"no locale", {{"LANG", ""}, {"LC_ALL", ""}, {"LC_CTYPE", ""}}},
        {"LC_ALL=C", {{"LC_ALL", "C"}}},
        {"C.UTF-8", {{"LC_ALL", "C.UTF-8"}}},
    };
    for (const auto& locale : locales) {
        SCOPED_TRACE(locale.what);
        ScratchFolder tmpdir, work;
        const std::string file = work / "\xD0\x96\xD1\x83\xD0\xBA \xE6\x97\xA5\xE6\x9C\xAC.exe"; // "Жук 日本.exe"
        WriteBytes(file, std::string(image.begin(), image.end()));
        std::map<std::string, std::string> environment = locale.locale;
        environment["TMPDIR"] = tmpdir.Path();
        environment["GSETTINGS_BACKEND"] = "memory";
        const pid_t pid = StartProgram({file}, environment);
        ASSERT_GT(pid, 0);
        const unsigned long window = WindowOf(pid, kTitle);
        ASSERT_NE(window, 0u) << "no main window";
        ClickAt(window, m_places.compress);
        EXPECT_NE(WindowOf(pid, "Info"), 0u) << "the run did not succeed";
        // Deflate's UID in the compression field of the rewritten header.
        const std::string after = ReadBytes(file);
        ASSERT_GE(after.size(), 0x20u);
        EXPECT_EQ(after.substr(0x1C, 4), std::string("\xFC\x7A\x1F\x10", 4)) << "the file is not deflated";
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        ExpectACleanEnd(pid, tmpdir.Path());
    }
}

} // namespace
