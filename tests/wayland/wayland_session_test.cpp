// The program in a Wayland session (GTK on Wayland, no X display at all), read and driven through
// the compositor: the real program's window and its close box, and in this process the main
// window's three operations with their boxes and the heap prompt answered on the compositor's
// keyboard, drops onto the path field and the About page's link. Each test runs under
// with-sway.sh, in a compositor of its own.
#include "compositor.h"
#include "gui_test.h"

#include "app/my_app.h"
#include "app/okno.h"
#include "pages/about.h"
#include "pages/com_decom.h"
#include "support/files.h"
#include "support/image_fixture.h"
#include "translator/extracted_translator.h"

#include <wx/colour.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/weakref.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace {

using quarnel::test::Fixture;
using quarnel::test::ScratchFolder;

const char kTitle[] = "Quarnelv3 by Tovendi";

// The environment every test here needs: a Wayland display and no X display.
void RequireWaylandSession()
{
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "no Wayland session (run under with-sway.sh)";
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "an X display is set: the test would not show that X is not needed";
}

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, size_t offset)
{
    return bytes.at(offset) | bytes.at(offset + 1) << 8 | bytes.at(offset + 2) << 16 |
           std::uint32_t(bytes.at(offset + 3)) << 24;
}

// Header fields, at their offsets in every E32 image.
constexpr size_t kCompressionType = 0x1C, kHeapSizeMax = 0x3C;
constexpr std::uint32_t kDeflate = 0x101F7AFC;

// ---------------------------------------------------------------------------------------------
// The real program, started as a process of its own.

class WaylandProgram : public testing::Test {
protected:
    void SetUp() override { RequireWaylandSession(); }

    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts quarnel with its temporary folder in the test's scratch folder.
    void Start()
    {
        const std::string tmpdir = "TMPDIR=" + m_tmpdir.path().string();
        const char* argv[] = {"env", tmpdir.c_str(), QUARNEL_PROGRAM, nullptr};
        ASSERT_EQ(posix_spawnp(&m_pid, "env", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }

    // Waits for the program to end; its exit status, or -1 when it did not end by itself.
    int WaitForExit()
    {
        int status = 0;
        for (int tick = 0; tick < 400; ++tick) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(50'000);
        }
        return -1;
    }

    ScratchFolder m_tmpdir;
    pid_t m_pid = 0;
};

TEST_F(WaylandProgram, ShowsItsWindowWholeAndDrawn)
{
    Start();
    const auto view = compositor::WaitForView(m_pid, kTitle);
    ASSERT_TRUE(view) << "the compositor shows no window \"" << kTitle << "\"";
    EXPECT_EQ(view->appId, "quarnel");
    // A window of a fixed size floats: the compositor does not stretch it over the screen.
    EXPECT_TRUE(view->floating) << "the window is tiled, stretched to " << view->content.width << "x"
                                << view->content.height;
    const wxRect screen(0, 0, 1024, 768);
    EXPECT_TRUE(screen.Contains(view->frame)) << "not wholly on the screen";
    EXPECT_GE(view->content.width, 480);
    EXPECT_GE(view->content.height, 310);

    // The page is drawn: the log's background (the toolkit's wheat) fills a good part of it.
    guitest::PumpEvents(500);
    const wxImage shot = compositor::Screenshot(view->content);
    ASSERT_TRUE(shot.IsOk());
    const wxColour wheat = wxTheColourDatabase->Find("WHEAT");
    long wheatPixels = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            wheatPixels += wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)) == wheat;
    EXPECT_GT(wheatPixels, long(shot.GetWidth()) * shot.GetHeight() / 10) << "the log is not on the screen";
}

TEST_F(WaylandProgram, CloseBoxEndsTheProgramAndRemovesItsFolder)
{
    Start();
    const auto view = compositor::WaitForView(m_pid, kTitle);
    ASSERT_TRUE(view) << "the compositor shows no window \"" << kTitle << "\"";
    EXPECT_EQ(m_tmpdir.names().size(), 1u) << "no private folder in TMPDIR";
    compositor::Close(*view);
    EXPECT_EQ(WaitForExit(), 0) << "the program did not end cleanly on the close box";
    EXPECT_TRUE(m_tmpdir.names().empty()) << "the private folder was left behind";
}

// ---------------------------------------------------------------------------------------------
// The main window in this process, its dialogs answered on the compositor's keyboard.

// Answers each modal dialog once the compositor shows it with the keyboard focus, and records
// what the compositor showed.
//
// Keys come from wtype, whose virtual keyboard brings a keymap of its own for the keys it sends.
// Under it GTK takes typed text and acts on Escape, but its key bindings do not match, so Return
// and the space bar press no button (not even in a bare GTK window). So boxes are closed with
// Escape, and the heap size typed into the prompt is confirmed with a click on OK.
class AnswerOnScreen : public wxModalDialogHook {
public:
    struct Seen {
        std::string title;
        bool focused = false, floating = false;
        std::string typed;        // what the dialog's text field showed after typing
        bool endedByKeys = false; // the keys alone closed it
    };
    using Answer = std::function<void(wxDialog*, Seen&)>;

    explicit AnswerOnScreen(std::vector<Answer> answers) : m_answers(std::move(answers)) { Register(); }
    ~AnswerOnScreen() override { Unregister(); }
    std::vector<Seen> seen;

protected:
    int Enter(wxDialog* dialog) override
    {
        // A dialog's ShowModal may enter the hooks twice (once through its base).
        if (!m_watched.insert(dialog).second)
            return wxID_NONE;
        const size_t index = m_next++;
        dialog->CallAfter([this, dialog, index] { Watch(dialog, index); });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { m_watched.erase(dialog); }

private:
    void Watch(wxDialog* dialog, size_t index)
    {
        Seen box;
        // Keys go to the focused window: wait (up to 10 s) for the dialog to have the focus.
        const wxMilliClock_t end = wxGetLocalTimeMillis() + 10'000;
        while (!box.focused && wxGetLocalTimeMillis() < end) {
            if (const auto view = compositor::WaitForView(getpid(), dialog->GetTitle().utf8_string(), 1)) {
                box.title = view->title;
                box.focused = view->focused;
                box.floating = view->floating;
            }
            if (!box.focused)
                guitest::PumpEvents(30);
        }
        if (box.focused && index < m_answers.size())
            m_answers[index](dialog, box);
        seen.push_back(box);
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL); // never leave the run hanging
    }

    std::vector<Answer> m_answers;
    std::set<wxDialog*> m_watched;
    size_t m_next = 0;
};

// Presses Escape, and waits for the dialog to go.
void CloseWithEscape(wxDialog* dialog, AnswerOnScreen::Seen& box)
{
    compositor::PressKey("Escape");
    for (int tick = 0; tick < 150 && dialog->IsModal(); ++tick)
        guitest::PumpEvents(20);
    box.endedByKeys = !dialog->IsModal();
}

// Types `text` into the prompt's field; once the field shows it, confirms it with OK.
AnswerOnScreen::Answer TypeAndConfirm(const std::string& text)
{
    return [text](wxDialog* dialog, AnswerOnScreen::Seen& box) {
        wxTextCtrl* field = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* found = dynamic_cast<wxTextCtrl*>(child))
                field = found;
        if (!field)
            return;
        compositor::Type(text);
        for (int tick = 0; tick < 150 && field->GetValue().utf8_string() != text; ++tick)
            guitest::PumpEvents(20);
        box.typed = field->GetValue().utf8_string();
        guitest::Click(wxWindow::FindWindowById(wxID_OK, dialog));
    };
}

class WaylandWindow : public testing::Test {
protected:
    void SetUp() override
    {
        RequireWaylandSession();
        if (HasFatalFailure())
            return;
        m_savedTemporaryFolder = TemporaryFolder();
        TemporaryFolder() = wxString::FromUTF8(m_tmpdir.path().string());
        m_window = OpenMainWindow(*wxTheApp);
        ASSERT_TRUE(compositor::WaitForView(getpid(), kTitle)) << "the compositor shows no main window";
    }

    void TearDown() override
    {
        if (m_window)
            m_window->Close(true);
        wxTheApp->ProcessIdle();
        TemporaryFolder() = m_savedTemporaryFolder;
    }

    ComDecom& Page() { return m_window->ProcessingPage(); }

    wxTextCtrl* PathField()
    {
        for (wxWindow* child : Page().GetChildren())
            if (auto* field = dynamic_cast<wxTextCtrl*>(child); field && field->GetDropTarget())
                return field;
        return nullptr;
    }

    // Drops files onto the path field through the drop target GTK delivers drops to.
    void Drop(const std::vector<std::string>& paths)
    {
        ASSERT_NE(PathField(), nullptr) << "no field takes drops";
        auto* target = dynamic_cast<wxFileDropTarget*>(PathField()->GetDropTarget());
        ASSERT_NE(target, nullptr);
        wxArrayString names;
        for (const std::string& path : paths)
            names.Add(wxString::FromUTF8(path));
        target->OnDropFiles(0, 0, names);
    }

    // Writes an image into the scratch folder and drops it onto the path field.
    std::string DropImage(const std::vector<std::uint8_t>& bytes, const std::string& name = "app.exe")
    {
        const std::string path = (m_files / name).string();
        quarnel::test::writeBytes(path, bytes);
        Drop({path});
        return path;
    }

    // Clicks a button of the page, answering the dialogs it opens with `answers`.
    std::vector<AnswerOnScreen::Seen> ClickAnswering(int id, std::vector<AnswerOnScreen::Answer> answers)
    {
        guitest::LetDialogsShow shown;
        AnswerOnScreen screen(std::move(answers));
        guitest::Click(wxWindow::FindWindowById(id, &Page()));
        return screen.seen;
    }

    ScratchFolder m_tmpdir, m_files;
    wxWeakRef<Okno> m_window;

private:
    wxString m_savedTemporaryFolder;
};

TEST_F(WaylandWindow, DropTakesAnImageByItsExtension)
{
    const std::string image = (m_files / "Lib.DLL").string();
    Drop({image});
    EXPECT_EQ(PathField()->GetValue().utf8_string(), image);
    Drop({(m_files / "notes.txt").string()});
    EXPECT_TRUE(PathField()->GetValue().empty());
}

// Each operation on an image: the box it ends with, as the compositor shows it and closed with
// the Escape key, and the file as the user gets it.
TEST_F(WaylandWindow, CompressEndsWithTheInfoBox)
{
    const std::string file = DropImage(Fixture().bytes());
    const auto seen = ClickAnswering(ComDecom::ID_COMPRESS, {CloseWithEscape});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Info");
    EXPECT_TRUE(seen[0].focused) << "the box does not have the keyboard";
    EXPECT_TRUE(seen[0].floating) << "the box is tiled across the screen";
    EXPECT_TRUE(seen[0].endedByKeys) << "Escape did not close the box";
    EXPECT_EQ(U32At(quarnel::test::readBytes(file), kCompressionType), kDeflate);
}

TEST_F(WaylandWindow, DecompressEndsWithTheInfoBox)
{
    const std::string file = DropImage(Fixture().bytes(e32::Compression::Deflate));
    const auto seen = ClickAnswering(ComDecom::ID_DECOMPRESS, {CloseWithEscape});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Info");
    EXPECT_TRUE(seen[0].focused && seen[0].endedByKeys) << "the box did not take the keyboard";
    EXPECT_EQ(U32At(quarnel::test::readBytes(file), kCompressionType), 0u);
}

TEST_F(WaylandWindow, HeapPromptTakesTheTypedSize)
{
    const std::string file = DropImage(Fixture().bytes());
    const auto seen = ClickAnswering(ComDecom::ID_CHANGE_HEAP_SIZE, {TypeAndConfirm("4000000"), CloseWithEscape});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Maximum HEAP size");
    EXPECT_TRUE(seen[0].focused) << "the prompt does not have the keyboard";
    EXPECT_TRUE(seen[0].floating) << "the prompt is tiled across the screen";
    EXPECT_EQ(seen[0].typed, "4000000") << "the typed size did not reach the prompt";
    EXPECT_EQ(seen[1].title, "Info");
    EXPECT_TRUE(seen[1].endedByKeys);
    EXPECT_EQ(U32At(quarnel::test::readBytes(file), kHeapSizeMax), 4000000u);
}

TEST_F(WaylandWindow, FailureEndsWithTheErrorBox)
{
    const std::vector<std::uint8_t> notAnImage(64, 'x');
    const std::string file = DropImage(notAnImage, "broken.exe");
    const auto seen = ClickAnswering(ComDecom::ID_COMPRESS, {CloseWithEscape});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Error");
    EXPECT_TRUE(seen[0].focused && seen[0].endedByKeys) << "the box did not take the keyboard";
    EXPECT_EQ(quarnel::test::readBytes(file), notAnImage);
}

// The link hands the guide to the desktop's browser: here a stand-in, made the default for web
// pages in the session's own data folders (with-sway.sh gives it fresh ones), that writes down
// what it was asked to open.
TEST_F(WaylandWindow, AboutLinkOpensTheGuide)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(data && config) << "the session has no data folders of its own";
    const std::string opened = (m_files / "opened").string();
    const std::string browser = (m_files / "browser").string();
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >>" << opened << "\n";
    ASSERT_EQ(chmod(browser.c_str(), 0755), 0);
    const std::filesystem::path applications = std::filesystem::path(data) / "applications";
    std::filesystem::create_directories(applications);
    std::filesystem::create_directories(config);
    std::ofstream(applications / "test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << browser
        << " %u\nMimeType=text/html;x-scheme-handler/file;\n";
    std::ofstream(std::filesystem::path(config) / "mimeapps.list")
        << "[Default Applications]\ntext/html=test-browser.desktop\nx-scheme-handler/file=test-browser.desktop\n";

    auto* notebook = dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", m_window));
    ASSERT_NE(notebook, nullptr);
    notebook->SetSelection(1);
    guitest::PumpEvents(300);
    wxHyperlinkCtrlBase* link = nullptr;
    for (wxWindow* child : notebook->GetPage(1)->GetChildren())
        if (auto* found = dynamic_cast<wxHyperlinkCtrlBase*>(child))
            link = found;
    ASSERT_NE(link, nullptr);
    link->SendEvent(); // what a click on it does

    std::vector<std::string> lines;
    for (int tick = 0; tick < 200 && lines.empty(); ++tick) {
        guitest::PumpEvents(50);
        std::ifstream in(opened);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u) << "the browser was not asked to open the guide";
    if (!link->GetURL().StartsWith("file:")) {
        EXPECT_EQ(lines[0], link->GetURL().utf8_string()); // a web address, configured at build time
        return;
    }
    // A local file may be handed over by its path or its URL.
    const wxString handed = wxString::FromUTF8(lines[0]);
    const wxFileName guide = handed.StartsWith("/") ? wxFileName(handed) : wxFileName::URLToFileName(handed);
    std::ifstream shown(guide.GetFullPath().utf8_string(), std::ios::binary), source(QUARNEL_GUIDE_SOURCE, std::ios::binary);
    const std::string shownText{std::istreambuf_iterator<char>(shown), {}};
    const std::string sourceText{std::istreambuf_iterator<char>(source), {}};
    EXPECT_FALSE(sourceText.empty());
    EXPECT_EQ(shownText, sourceText) << lines[0] << " is not the user guide";
}

} // namespace
