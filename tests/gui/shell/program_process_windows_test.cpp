// The real quarnel.exe, started as its own process and asked to quit the ways Windows asks: the
// close message (the close box, the task bar, taskkill) and the end of the session (log-off,
// shutdown), which does not wait. Nothing may stay behind: no private folder, no translator
// still running.
#include "scratch_folder.h"
#include "screen.h"

#include "support/image_fixture.h"
#include "support/win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fake_translator.h>

#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

using namespace std::chrono_literals;

const char* const kTitle = "Quarnelv3 by Tovendi";

std::wstring Wide(const std::string& utf8)
{
    return quarnel::test::win32::wide(utf8);
}

// The program, started with `args` and this process's environment changed by `overrides`.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::map<std::string, std::string>& overrides)
    {
        quarnel::test::win32::ChildOptions options;
        options.showWindow = true;
        for (const auto& [name, value] : overrides)
            options.environment.emplace_back(name, value);
        try {
            m_child = quarnel::test::win32::startProcess(QUARNEL_PROGRAM, args, options);
        } catch (const std::runtime_error& error) {
            ADD_FAILURE() << error.what();
        }
    }
    ~Program()
    {
        if (Started() && WaitForSingleObject(m_child.process.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_child.process.get(), 1);
            WaitForSingleObject(m_child.process.get(), 10000);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return m_child.process.valid(); }
    DWORD Id() const { return m_child.id; }

    // Waits up to 20 s for the end; the exit status, or nothing when it did not end.
    std::optional<DWORD> Ended()
    {
        if (WaitForSingleObject(m_child.process.get(), 20000) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD status = 0;
        GetExitCodeProcess(m_child.process.get(), &status);
        return status;
    }

private:
    quarnel::test::win32::Child m_child;
};

// The top-level window of `pid` called `title`, shown or not; waits up to 30 s for it.
HWND WindowOf(DWORD pid, const std::string& title)
{
    return quarnel::test::win32::findWindow(pid, Wide(title), nullptr, 30s);
}

// The control of `main` that shows `text`; waits up to 10 s for it (the window gets its controls
// after its title).
HWND ControlOf(HWND main, const std::string& text)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    return quarnel::test::win32::findWindow(pid, Wide(text), main, 10s);
}

// Clicks the button labelled `label` of the main window, as the button itself reports a click.
void ClickButton(HWND main, const std::string& label)
{
    const HWND button = ControlOf(main, label);
    ASSERT_NE(button, nullptr) << "no button " << label;
    PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// The translator the program extracted into `tmp`, once it is there.
std::string TranslatorOf(const ScratchFolder& tmp, DWORD pid)
{
    const std::string prefix = "quarnel-" + std::to_string(pid) + "-";
    std::string translator;
    WaitFor(
        [&] {
            for (const std::string& name : Entries(tmp.Path()))
                if (name.rfind(prefix, 0) == 0 && !ReadBytes(tmp / name + kSeparator + "petran.exe").empty())
                    translator = tmp / name + kSeparator + "petran.exe";
            return !translator.empty();
        },
        30s);
    return translator;
}

// Puts the fake translator where the program runs its translator.
void ReplaceTranslator(const std::string& translator)
{
    ASSERT_TRUE(DeleteFileW(Wide(translator).c_str()));
    ASSERT_TRUE(CopyFileW(Wide(FAKE_TRANSLATOR_EXE).c_str(), Wide(translator).c_str(), TRUE));
}

bool ProcessRuns(DWORD pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr)
        return false;
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

// The id the fake translator wrote into `file`, once it has.
DWORD ChildId(const std::string& file)
{
    EXPECT_TRUE(WaitFor([&] { return !ReadBytes(file).empty(); }, 20s)) << "the run did not start";
    const std::string text = ReadBytes(file);
    return text.empty() ? 0 : static_cast<DWORD>(std::stoul(text));
}

void WriteImage(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = quarnel::test::Fixture().bytes();
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace

TEST(ProgramProcess, CloseRequestDuringARunWaitsForTheRunThenCloses)
{
    ScratchFolder tmp, work;
    const std::string file = work / "image.exe";
    WriteImage(file);
    const std::string original = ReadBytes(file);
    const std::string started = work / "started";
    Program program({file}, {{"TMP", tmp.Path()},
                             {"TEMP", tmp.Path()},
                             {fake::kStepsVariable, "pid=" + started + ";sleep=2000;run=" PETRAN_EXE}});
    ASSERT_TRUE(program.Started());
    const std::string translator = TranslatorOf(tmp, program.Id());
    ASSERT_FALSE(translator.empty()) << "no translator appeared in TMP";
    ReplaceTranslator(translator);
    const HWND main = WindowOf(program.Id(), kTitle);
    ASSERT_NE(main, nullptr);

    ClickButton(main, "Compress");
    const DWORD child = ChildId(started);
    // The close box's request reaches only an enabled window (Wine drops the window manager's
    // close to a disabled one, and Windows sends a disabled window no clicks at all).
    EXPECT_TRUE(IsWindowEnabled(main)) << "the window can't take a close during the run";
    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(ProcessRuns(program.Id())) << "the close did not wait for the run";
    // The run ends with its message box, which the close ends in turn.
    EXPECT_EQ(program.Ended(), std::optional<DWORD>(0));
    EXPECT_FALSE(ProcessRuns(child)) << "the translator was left running";
    EXPECT_TRUE(Entries(tmp.Path()).empty()) << "the private folder is still there";
    // The run was let finish: the file is the compressed one (deflate in its compression field).
    const std::string after = ReadBytes(file);
    ASSERT_GE(after.size(), 0x20u);
    EXPECT_EQ(after.substr(0x1C, 4), std::string("\xFC\x7A\x1F\x10", 4));
}

TEST(ProgramProcess, EndOfSessionLeavesNoFolderAndNoTranslatorRunning)
{
    for (const bool duringARun : {false, true}) {
        SCOPED_TRACE(duringARun ? "during a run" : "idle");
        ScratchFolder tmp, work;
        const std::string file = work / "image.exe";
        WriteImage(file);
        const std::string started = work / "started";
        Program program({file}, {{"TMP", tmp.Path()},
                                 {"TEMP", tmp.Path()},
                                 {fake::kStepsVariable, "pid=" + started + ";sleep=60000"}});
        ASSERT_TRUE(program.Started());
        const std::string translator = TranslatorOf(tmp, program.Id());
        ASSERT_FALSE(translator.empty()) << "no translator appeared in TMP";
        const HWND main = WindowOf(program.Id(), kTitle);
        ASSERT_NE(main, nullptr);
        DWORD child = 0;
        if (duringARun) {
            ReplaceTranslator(translator);
            ClickButton(main, "Compress");
            child = ChildId(started);
            ASSERT_TRUE(ProcessRuns(child));
        }

        // As Windows does at log-off: may the session end, then it ends. After the second
        // message the process may be ended at any moment, so its clean-up must be done by then.
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
        SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
        EXPECT_TRUE(Entries(tmp.Path()).empty()) << "the private folder outlived the end of the session";
        if (duringARun) {
            EXPECT_FALSE(ProcessRuns(child)) << "the translator outlived the end of the session";
        }
        EXPECT_TRUE(program.Ended().has_value()) << "the program did not end";
    }
}

TEST(ProgramProcess, CloseRequestEndsAnOpenDialogAndClosesTheProgram)
{
    ScratchFolder work;
    const std::string notImage = work / "notes.exe";
    WriteBytes(notImage, "not a Symbian image\n");
    const struct {
        const char* dialog;
        bool extractionFails;
        const char* button; // clicked once the main window is there; none: the dialog comes by itself
    } cases[] = {
        {"Message", true, nullptr},
        {"Error", false, "Compress"},
        {"Maximum HEAP size", false, "Change HEAP size"},
        {"Select file...", false, "Open file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        ScratchFolder tmp;
        // A temporary folder that can't be made in: the start-up box.
        const std::string temporary = c.extractionFails ? tmp / "missing" : tmp.Path();
        Program program({notImage}, {{"TMP", temporary}, {"TEMP", temporary}});
        ASSERT_TRUE(program.Started());
        const HWND main = WindowOf(program.Id(), kTitle);
        ASSERT_NE(main, nullptr);
        if (c.button)
            ClickButton(main, c.button);
        EXPECT_NE(WindowOf(program.Id(), c.dialog), nullptr) << "the dialog did not show";

        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.Ended(), std::optional<DWORD>(0));
        EXPECT_TRUE(Entries(tmp.Path()).empty()) << "the private folder is still there";
    }
}

namespace {

// Alt+F4 as the keyboard sends it, to whichever window has the focus.
void PressAltF4()
{
    const std::pair<WORD, DWORD> strokes[] = {
        {VK_MENU, 0}, {VK_F4, 0}, {VK_F4, KEYEVENTF_KEYUP}, {VK_MENU, KEYEVENTF_KEYUP}};
    INPUT keys[std::size(strokes)] = {};
    for (size_t i = 0; i < std::size(strokes); ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = strokes[i].first;
        keys[i].ki.dwFlags = strokes[i].second;
    }
    SendInput(static_cast<UINT>(std::size(keys)), keys, sizeof(INPUT));
}

bool Shown(HWND window)
{
    return IsWindow(window) && IsWindowVisible(window);
}

} // namespace

// Windows' own convention: a modal box holds the window it belongs to. While a box, the heap
// prompt or the file dialog is open, the main window's close (its close box and the task bar's
// Close window, both SC_CLOSE) is not taken, and Alt+F4 closes the box alone, as Esc does; the
// program goes on. A close message from another program still ends the box and the program
// (CloseRequestEndsAnOpenDialogAndClosesTheProgram).
TEST(ProgramProcess, ABoxHoldsTheMainWindowItBelongsTo)
{
    ScratchFolder work;
    const std::string notImage = work / "notes.exe";
    WriteBytes(notImage, "not a Symbian image\n");
    const std::string image = work / "image.exe";
    WriteImage(image);
    const struct {
        const char* dialog;
        const std::string& file;
        const char* button;
    } cases[] = {
        {"Info", image, "Compress"},
        {"Error", notImage, "Compress"},
        {"Maximum HEAP size", image, "Change HEAP size"},
        {"Select file...", notImage, "Open file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        WriteImage(image);
        ScratchFolder tmp;
        Program program({c.file}, {{"TMP", tmp.Path()}, {"TEMP", tmp.Path()}});
        ASSERT_TRUE(program.Started());
        const HWND main = WindowOf(program.Id(), kTitle);
        ASSERT_NE(main, nullptr);
        ClickButton(main, c.button);
        const HWND box = WindowOf(program.Id(), c.dialog);
        ASSERT_NE(box, nullptr) << "the box did not show";

        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Nothing is to happen: give it the time a close takes.
        Sleep(2000);
        EXPECT_TRUE(ProcessRuns(program.Id())) << "the main window's close was taken while the box held it";
        EXPECT_TRUE(Shown(box)) << "the main window's close ended the box";

        EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == box; }, 10s)) << "the box does not have the focus";
        PressAltF4();
        EXPECT_TRUE(WaitFor([&] { return !Shown(box); }, 10s)) << "Alt+F4 did not close the box";
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }, 10s)) << "the main window stayed disabled";
        EXPECT_TRUE(ProcessRuns(program.Id())) << "Alt+F4 in the box closed the program";

        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.Ended(), std::optional<DWORD>(0));
        EXPECT_TRUE(Entries(tmp.Path()).empty()) << "the private folder is still there";
    }
}

TEST(ProgramProcess, FileNamedOnTheCommandLineInAnyScriptReachesThePathField)
{
    ScratchFolder tmp, work;
    const std::string file = work / "Жук 日本.exe";
    WriteImage(file);
    Program program({file}, {{"TMP", tmp.Path()}, {"TEMP", tmp.Path()}});
    ASSERT_TRUE(program.Started());
    const HWND main = WindowOf(program.Id(), kTitle);
    ASSERT_NE(main, nullptr);
    // The path field is the only edit control whose text is a path; read as the screen shows it.
    EXPECT_NE(ControlOf(main, file), nullptr) << "the path field does not show " << file;
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Ended(), std::optional<DWORD>(0));
}
