// The main window as keyboard users and screen reader users meet it: real key presses (xdotool)
// into the window the window manager has given the keyboard, and the objects, roles and names
// at-spi hands to a screen reader. Each case runs in a program start of its own, under openbox and
// with an accessibility bus of its own (with-accessibility-bus.sh).
#include "main_window_fixture.h"
#include "screen.h"

#include "pages/com_decom.h"
#include "support/image_fixture.h"
#include "support/process.h"

#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/process.h>
#include <wx/radiobox.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using quarnel::test::describe;
using quarnel::test::runProcess;

// Lets the toolkit work until `condition` holds, for at most `ms` milliseconds.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000)
{
    const wxMilliClock_t end = wxGetLocalTimeMillis() + ms;
    while (!condition()) {
        if (wxGetLocalTimeMillis() > end)
            return false;
        guitest::PumpEvents(10);
    }
    return true;
}

// Keys pressed at the keyboard, in xdotool's words: {"key", "Right"}, {"type", "4000000"}. They
// go to whatever window has the keyboard, as a user's do.
void Xdotool(const std::vector<std::string>& words)
{
    std::vector<std::string> args{"xdotool", words.front(), "--delay", "40"};
    args.insert(args.end(), words.begin() + 1, words.end());
    const quarnel::test::ProcessResult result = runProcess("/usr/bin/env", args);
    EXPECT_EQ(result.status, 0) << describe(result);
}

// The at-spi reader (atspi_probe.py) exits with this when the system has no at-spi Python bindings.
constexpr int kNoScreenReaderView = 77;

wxString ProbeCommand(const wxString& arguments)
{
    return wxString::Format("\"%s\" %s", ATSPI_PROBE, arguments); // quoted: wxExecute splits at blanks
}

// Why no screen reader's view can be had on this system, or "" when it can.
std::string NoScreenReaderView()
{
    wxArrayString output, errors;
    if (wxExecute(ProbeCommand("check"), output, errors, wxEXEC_SYNC | wxEXEC_NODISABLE) == kNoScreenReaderView)
        return wxJoin(errors, '\n').utf8_string();
    return "";
}

// One object of the accessibility tree as a screen reader gets it.
struct Accessible {
    std::string role, name, states;
};

// Every object of this program's accessibility tree. The toolkit keeps answering the reader's
// questions meanwhile (the wait runs its event loop).
std::vector<Accessible> AccessibilityTree()
{
    wxArrayString output, errors;
    const long status = wxExecute(ProbeCommand(wxString::Format("tree %ld", wxGetProcessId())), output, errors,
                                  wxEXEC_SYNC | wxEXEC_NODISABLE);
    EXPECT_EQ(status, 0) << wxJoin(errors, '\n').utf8_string();
    std::vector<Accessible> tree;
    for (const wxString& line : output) {
        const wxArrayString fields = wxSplit(line, '\t', '\0');
        if (fields.size() == 3)
            tree.push_back({fields[0].utf8_string(), fields[1].utf8_string(), fields[2].utf8_string()});
    }
    return tree;
}

bool Has(const std::vector<Accessible>& tree, const std::string& role, const std::string& name,
         const std::string& states = "")
{
    for (const Accessible& object : tree)
        if (object.role == role && object.name == name && (states.empty() || object.states == states))
            return true;
    return false;
}

std::string Listing(const std::vector<Accessible>& tree)
{
    std::string text;
    for (const Accessible& object : tree)
        text += "\n  [" + object.role + "] \"" + object.name + "\" " + object.states;
    return text;
}

// Deals with every box shown while it exists, once the window manager has given the box the
// keyboard: lets `answer` look at it and press the keys that close it, as a user would.
class BoxesAnswered : public wxModalDialogHook {
public:
    explicit BoxesAnswered(std::function<void(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }
    ~BoxesAnswered() override { Unregister(); }
    std::vector<std::string> titles; // of the boxes seen, in order
    int closed = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        // A box's ShowModal enters the hooks once itself and once through its base.
        if (!m_watched.insert(dialog).second)
            return wxID_NONE;
        titles.push_back(dialog->GetTitle().utf8_string());
        dialog->CallAfter([this, dialog] {
            if (!WaitFor([dialog] { return dialog->IsActive(); })) {
                ADD_FAILURE() << "the box \"" << dialog->GetTitle().utf8_string() << "\" never got the keyboard";
                dialog->EndModal(wxID_CANCEL);
                return;
            }
            m_answer(dialog);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (m_watched.erase(dialog))
            ++closed;
    }

private:
    std::function<void(wxDialog*)> m_answer;
    std::set<wxDialog*> m_watched;
    guitest::LetDialogsShow m_shown;
};

void PressReturn(wxDialog*)
{
    Xdotool({"key", "Return"});
}

class KeyboardTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (!screen::WindowManagerRunning())
            FAIL() << "no window manager on the display (run under with-window-manager.sh)";
        MainWindowTest::SetUp();
        m_frame = OpenWindow();
        ASSERT_TRUE(WaitFor([this] { return m_frame->IsActive(); })) << "the window never got the keyboard";
    }

    template <class Control = wxWindow> Control* Find(int id)
    {
        return dynamic_cast<Control*>(m_frame->FindWindow(id));
    }

    // Puts the keyboard focus on `control` and waits for GTK to have moved it there.
    void Focus(wxWindow* control)
    {
        control->SetFocus();
        guitest::PumpEvents(100);
        ASSERT_EQ(wxWindow::FindFocus(), control);
    }

    Okno* m_frame = nullptr;
};

std::string ImageFile(const ScratchFolder& scratch, const char* name)
{
    const std::vector<std::uint8_t> image = quarnel::test::Fixture().bytes();
    const std::string path = scratch / name;
    WriteBytes(path, std::string(image.begin(), image.end()));
    return path;
}

// After an operation's boxes are answered, the button that started it has the keyboard again:
// Space started it, and Enter then starts it once more.
TEST_F(KeyboardTest, FocusComesBackToTheButtonAfterTheBoxes)
{
    const std::string image = ImageFile(m_scratch, "image.exe");
    const std::string notAnImage = m_scratch / "text.exe";
    WriteBytes(notAnImage, "not an image");
    const struct {
        int button;
        const std::string& file;
        std::vector<std::string> boxes; // of one run
    } cases[] = {
        {ComDecom::ID_COMPRESS, notAnImage, {"Error"}},
        {ComDecom::ID_DECOMPRESS, image, {"Info"}},
        {ComDecom::ID_CHANGE_HEAP_SIZE, image, {"Maximum HEAP size", "Info"}},
    };
    auto& page = m_frame->ProcessingPage();
    BoxesAnswered boxes([](wxDialog* box) {
        if (box->GetTitle() == "Maximum HEAP size")
            Xdotool({"type", "4000000"});
        PressReturn(box);
    });
    for (const auto& c : cases) {
        wxButton* button = Find<wxButton>(c.button);
        SCOPED_TRACE(button->GetLabel().utf8_string());
        page.TakeFileName(wxString::FromUTF8(c.file));
        Focus(button);
        for (const char* key : {"space", "Return"}) {
            SCOPED_TRACE(key);
            boxes.titles.clear();
            boxes.closed = 0;
            Xdotool({"key", key});
            EXPECT_TRUE(WaitFor([&] { return boxes.closed == static_cast<int>(c.boxes.size()); }))
                << "the key on the button started no run";
            EXPECT_EQ(boxes.titles, c.boxes);
            guitest::PumpEvents(100);
            EXPECT_EQ(wxWindow::FindFocus(), button) << "the focus did not come back to the button";
        }
    }
}

// The widget of the window that has the keyboard focus as GTK keeps it (each method of the method
// box is a widget of its own), and how a failure names it.
struct FocusedWidget {
    GtkWidget* widget = nullptr;
    std::string name;
    bool operator==(const FocusedWidget& other) const { return widget == other.widget; }
};

void PrintTo(const FocusedWidget& focused, std::ostream* out)
{
    *out << focused.name;
}

FocusedWidget FocusIn(wxWindow* frame)
{
    FocusedWidget focused;
    focused.widget = gtk_window_get_focus(GTK_WINDOW(frame->GetHandle()));
    if (!focused.widget)
        focused.name = "(none)";
    else if (GTK_IS_BUTTON(focused.widget) && gtk_button_get_label(GTK_BUTTON(focused.widget)))
        focused.name = gtk_button_get_label(GTK_BUTTON(focused.widget));
    else
        focused.name = G_OBJECT_TYPE_NAME(focused.widget);
    return focused;
}

std::string Names(const std::vector<FocusedWidget>& walk)
{
    std::string text;
    for (const FocusedWidget& step : walk)
        text += (text.empty() ? "" : " -> ") + step.name;
    return text;
}

// Shift+Tab walks back exactly the way Tab went, all round the window from the tab strip, on
// both pages: no control is skipped and none holds the focus.
TEST_F(KeyboardTest, ShiftTabWalksBackTheWayTabCame)
{
    auto* notebook = dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", m_frame));
    ASSERT_NE(notebook, nullptr);
    for (const int page : {0, 1}) {
        SCOPED_TRACE(notebook->GetPageText(page).utf8_string());
        notebook->SetSelection(page);
        Focus(notebook);
        const auto walk = [this](const char* key, size_t steps) {
            std::vector<FocusedWidget> seen{FocusIn(m_frame)};
            while (seen.size() <= steps) {
                Xdotool({"key", key});
                // A key that leaves the focus where it was shows as the same widget twice.
                WaitFor([&] { return !(FocusIn(m_frame) == seen.back()); }, 2000);
                guitest::PumpEvents(50);
                seen.push_back(FocusIn(m_frame));
                if (seen.back() == seen.front())
                    break;
            }
            return seen;
        };
        const std::vector<FocusedWidget> forward = walk("Tab", 20);
        ASSERT_GT(forward.size(), 2u) << Names(forward);
        ASSERT_EQ(forward.back(), forward.front()) << "Tab did not come round to the tab strip: " << Names(forward);
        std::vector<FocusedWidget> expected(forward.rbegin(), forward.rend());
        const std::vector<FocusedWidget> backward = walk("shift+Tab", forward.size() - 1);
        EXPECT_EQ(backward, expected) << "Tab:       " << Names(forward) << "\nShift+Tab: " << Names(backward);
    }
}

// The arrow keys in the method box choose the method they move to, and a screen reader finds the
// focused method checked. The moves are those of GTK's own radio groups, measured with two radio
// buttons side by side: Left and Right move between them, Up and Down do nothing, and neither
// end wraps round to the other.
TEST_F(KeyboardTest, ArrowKeysChooseTheMethodTheyMoveTo)
{
    if (const std::string why = NoScreenReaderView(); !why.empty())
        GTEST_SKIP() << why;
    auto* methods = Find<wxRadioBox>(ComDecom::ID_METHOD);
    ASSERT_NE(methods, nullptr);
    ASSERT_EQ(methods->GetSelection(), 0);
    Focus(methods);
    const struct {
        const char* key;
        int chosen; // 0 deflate, 1 bytepair
    } presses[] = {{"Right", 1}, {"Right", 1}, {"Left", 0}, {"Left", 0}, {"Down", 0}, {"Up", 0}, {"Right", 1}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.key);
        Xdotool({"key", press.key});
        guitest::PumpEvents(200);
        EXPECT_EQ(methods->GetSelection(), press.chosen) << "the method box shows another method chosen";
        EXPECT_EQ(m_frame->ProcessingPage().MethodSelection(), press.chosen) << "a run would use another method";
    }
    const std::vector<Accessible> tree = AccessibilityTree();
    EXPECT_TRUE(Has(tree, "radio button", "bytepair", "focused,checked")) << Listing(tree);
    EXPECT_TRUE(Has(tree, "radio button", "deflate", "")) << Listing(tree);
    EXPECT_FALSE(Has(tree, "radio button", "deflate", "checked")) << Listing(tree);
}

// Enter follows the About page's link, as Space already did.
TEST_F(KeyboardTest, EnterAndSpaceFollowTheLink)
{
    auto* notebook = dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", m_frame));
    ASSERT_NE(notebook, nullptr);
    notebook->SetSelection(1);
    wxWindow* link = wxWindow::FindWindowByName("hyperlink", m_frame);
    ASSERT_NE(link, nullptr);
    std::vector<wxString> followed;
    // Caught on the page, so no browser opens.
    notebook->GetPage(1)->Bind(wxEVT_HYPERLINK, [&](wxHyperlinkEvent& event) { followed.push_back(event.GetURL()); });
    Focus(link);
    for (const char* key : {"Return", "KP_Enter", "space"}) {
        SCOPED_TRACE(key);
        followed.clear();
        Xdotool({"key", key});
        EXPECT_TRUE(WaitFor([&] { return !followed.empty(); }, 3000)) << "the link was not followed";
        guitest::PumpEvents(100);
        ASSERT_EQ(followed.size(), 1u) << "followed more than once";
        EXPECT_EQ(followed[0], dynamic_cast<wxHyperlinkCtrlBase*>(link)->GetURL());
    }
}

// What a screen reader reads: the link as a link with its label, the path field and the log by
// name, the boxes as an alert and a dialog (so that they are read out when they show).
TEST_F(KeyboardTest, ScreenReaderFindsNamesAndRoles)
{
    if (const std::string why = NoScreenReaderView(); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<Accessible> tree = AccessibilityTree();
    ASSERT_FALSE(tree.empty());
    EXPECT_TRUE(Has(tree, "link", QUARNEL_GUIDE_LABEL)) << Listing(tree);
    EXPECT_TRUE(Has(tree, "text", "Operation log")) << Listing(tree);
    EXPECT_TRUE(Has(tree, "text", "File for processing")) << Listing(tree);

    const std::string image = ImageFile(m_scratch, "image.exe");
    m_frame->ProcessingPage().TakeFileName(wxString::FromUTF8(image));
    std::vector<std::vector<Accessible>> seen;
    BoxesAnswered boxes([&](wxDialog* box) {
        seen.push_back(AccessibilityTree());
        if (box->GetTitle() == "Maximum HEAP size")
            Xdotool({"type", "4000000"});
        PressReturn(box);
    });
    guitest::Click(Find(ComDecom::ID_CHANGE_HEAP_SIZE));
    ASSERT_TRUE(WaitFor([&] { return boxes.closed == 2; }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(Has(seen[0], "dialog", "Maximum HEAP size")) << Listing(seen[0]);
    EXPECT_TRUE(Has(seen[1], "alert", "Info")) << Listing(seen[1]);
}

// With a screen reader listening, closing the program says nothing on standard error (GTK's
// notebook used to complain there of each page it removed).
TEST(ScreenReaderListening, ClosingTheProgramIsQuiet)
{
    if (!screen::WindowManagerRunning())
        FAIL() << "no window manager on the display (run under with-window-manager.sh)";
    ScratchFolder scratch;
    if (const std::string why = NoScreenReaderView(); !why.empty())
        GTEST_SKIP() << why;

    wxProcess listener;
    listener.Redirect();
    const long listenerPid = wxExecute(ProbeCommand("listen"), wxEXEC_ASYNC, &listener);
    ASSERT_GT(listenerPid, 0);
    wxString said;
    WaitFor([&] {
        while (listener.IsInputAvailable())
            said += static_cast<char>(listener.GetInputStream()->GetC());
        return said.Contains("listening") || !wxProcess::Exists(static_cast<int>(listenerPid));
    });
    if (!said.Contains("listening")) {
        wxProcess::Kill(static_cast<int>(listenerPid), wxSIGKILL);
        FAIL() << "the at-spi listener did not start";
    }

    wxProcess program;
    bool ended = false;
    program.Bind(wxEVT_END_PROCESS, [&](wxProcessEvent&) { ended = true; });
    const long pid = StartOnItsOwn(QUARNEL_PROGRAM, program, {{"TMPDIR", wxString::FromUTF8(scratch.Path())}});
    ASSERT_GT(pid, 0);
    std::vector<screen::ShownWindow> windows;
    EXPECT_TRUE(WaitFor([&] { return !(windows = screen::WindowsOf(static_cast<pid_t>(pid), "Quarnelv3 by Tovendi")).empty(); }));
    // Once the program is on the accessibility bus, it knows of the listener.
    wxArrayString output, errors;
    EXPECT_EQ(wxExecute(ProbeCommand(wxString::Format("tree %ld", pid)), output, errors, wxEXEC_SYNC), 0)
        << wxJoin(errors, '\n').utf8_string();

    if (!windows.empty()) {
        // The close box, through the window manager.
        const quarnel::test::ProcessResult closed =
            runProcess("/usr/bin/env", {"wmctrl", "-i", "-c", std::to_string(windows[0].id)});
        EXPECT_EQ(closed.status, 0) << describe(closed);
    }
    std::string stderrText;
    const bool exited = WaitFor([&] {
        TakeErrors(program, stderrText);
        return ended;
    });
    if (!exited)
        wxProcess::Kill(static_cast<int>(pid), wxSIGKILL);
    wxProcess::Kill(static_cast<int>(listenerPid), wxSIGTERM);
    ASSERT_TRUE(exited) << "the program did not close; its standard error:\n" << stderrText;
    TakeErrors(program, stderrText);
    // GLib's form of a complaint: "(quarnel:PID): Gtk-CRITICAL **: ...".
    EXPECT_EQ(stderrText.find("CRITICAL **"), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("WARNING **"), std::string::npos) << stderrText;
}

} // namespace
