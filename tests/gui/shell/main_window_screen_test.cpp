// The main window and the message boxes as a window manager shows them, measured on the X display:
// the frame's place, the client size, the controls inside their page and whole, the titles and
// icons of the boxes. Run under openbox, once per font scale.
#include "main_window_fixture.h"
#include "screen.h"

#include "pages/message_box.h"

#include <wx/artprov.h>
#include <wx/notebook.h>
#include <wx/platinfo.h>
#include <wx/statbmp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace {

// Every measurement reads the frame and decorations that a window manager adds, so each test here
// needs one to be running.
class MainWindowScreenTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The check comes before the base SetUp, so a missing manager is reported before the
        // temporary folder is changed.
        if (!screen::WindowManagerRunning())
            FAIL() << "no window manager on the display (run under with-window-manager.sh)";
        MainWindowTest::SetUp();
    }

    // The window as the window manager shows it, once it has been placed and decorated.
    screen::ShownWindow Shown(wxWindow* window)
    {
        std::optional<screen::ShownWindow> shown;
        // Polls at most 100 times; a frame rectangle different from the client rectangle shows the
        // manager has decorated the window, not just mapped it.
        for (int attempt = 0; attempt < 100; ++attempt) {
            guitest::PumpEvents(30);
            shown = screen::Describe(screen::WindowId(window));
            if (shown && shown->viewable && shown->frame != shown->client)
                break;
        }
        EXPECT_TRUE(shown && shown->viewable) << "the window is not on screen";
        // On failure a default description is returned, so the calling test carries on with failed
        // expectations instead of stopping.
        return shown.value_or(screen::ShownWindow{});
    }
};

// Looks the notebook up by its window name among the frame's descendants; null if nothing has that
// name or it is not a notebook.
wxNotebook* NotebookOf(wxWindow* frame)
{
    return dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", frame));
}

TEST_F(MainWindowScreenTest, FrameIsCentredFixedInSizeAndHoldsItsPages)
{
    Okno* frame = OpenWindow();
    const screen::ShownWindow shown = Shown(frame);
    EXPECT_EQ(shown.title, "Quarnelv3 by Tovendi");

    const wxSize screenSize = screen::ScreenSize();
    // Allows one pixel for integer halving: on a 1920-wide screen a 482-wide frame should stand at
    // x = (1920 - 482) / 2 = 719.
    EXPECT_NEAR(shown.frame.x, (screenSize.x - shown.frame.width) / 2, 1) << "not centred across";
    EXPECT_NEAR(shown.frame.y, (screenSize.y - shown.frame.height) / 2, 1) << "not centred down";

    // 480 x 310 with the decorations, unless the pages need more room; then what they need.
    const wxSize decorations = shown.frame.GetSize() - shown.client.GetSize();
    const wxSize needed = NotebookOf(frame)->GetBestSize();
    // With decorations of 10 x 30 and pages needing 400 x 200, the client must be max(470, 400) =
    // 470 wide and max(280, 200) = 280 high.
    EXPECT_EQ(shown.client.width, std::max(480 - decorations.x, needed.x));
    EXPECT_EQ(shown.client.height, std::max(310 - decorations.y, needed.y));
    // The toolkit's own client size must agree with what the display reports.
    EXPECT_EQ(shown.client.GetSize(), frame->GetClientSize());

    // The user can't change the size.
    const screen::SizeHints hints = screen::NormalHints(shown.id);
    // Minimum and maximum hints equal to the client size tell the manager the size is fixed.
    EXPECT_EQ(hints.min, shown.client.GetSize());
    EXPECT_EQ(hints.max, shown.client.GetSize());
    const std::vector<std::string> actions = screen::AllowedActions(shown.id);
    // Without this the loop below would pass on an empty list.
    EXPECT_FALSE(actions.empty()) << "the window manager lists no allowed actions";
    for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_EQ(std::count(actions.begin(), actions.end(), action), 0) << action;
}

// The size a control needs to show its text whole: its label measured in its own font.
wxSize TextSize(wxWindow* control)
{
    wxString label = control->GetLabel();
    label.Replace("&", "");
    wxClientDC dc(control);
    dc.SetFont(control->GetFont());
    return dc.GetMultiLineTextExtent(label);
}

TEST_F(MainWindowScreenTest, EveryControlIsWholeAndInsideItsPage)
{
    Okno* frame = OpenWindow();
    wxNotebook* notebook = NotebookOf(frame);
    ASSERT_NE(notebook, nullptr);
    // Each page is selected in turn, because only the selected page is laid out and shown on
    // screen.
    for (size_t index = 0; index < notebook->GetPageCount(); ++index) {
        SCOPED_TRACE(notebook->GetPageText(index).utf8_string());
        notebook->SetSelection(index);
        const screen::ShownWindow shown = Shown(frame);
        // After the window is seen on screen, more events are pumped so the newly selected page
        // settles before it is measured.
        guitest::PumpEvents(200);
        wxWindow* page = notebook->GetPage(index);
        const wxRect pageRect = page->GetScreenRect();
        EXPECT_TRUE(shown.client.Contains(pageRect))
            << "page " << pageRect.x << "," << pageRect.y << " " << pageRect.width << "x" << pageRect.height
            << " outside the client area " << shown.client.width << "x" << shown.client.height;

        // Copied once so that every control can be compared with every other for overlap.
        std::vector<wxWindow*> controls(page->GetChildren().begin(), page->GetChildren().end());
        for (wxWindow* control : controls) {
            const std::string name = control->GetLabel().utf8_string() + " (" +
                                     wxString(control->GetClassInfo()->GetClassName()).utf8_string() + ")";
            SCOPED_TRACE(name);
            const wxRect rect = control->GetScreenRect();
            EXPECT_TRUE(pageRect.Contains(rect))
                << "reaches out of the page: " << rect.x - pageRect.x << "," << rect.y - pageRect.y << " " << rect.width
                << "x" << rect.height << " in " << pageRect.width << "x" << pageRect.height;
            const wxSize best = control->GetBestSize();
            EXPECT_GE(rect.width, best.x) << "narrower than its content";
            EXPECT_GE(rect.height, best.y) << "lower than its content";
            // A static bitmap's label is not drawn as text, so only the other labelled controls
            // are checked against their measured text.
            if (!control->GetLabel().empty() && !dynamic_cast<wxStaticBitmap*>(control)) {
                const wxSize text = TextSize(control);
                EXPECT_GE(rect.width, text.x) << "text cut across";
                EXPECT_GE(rect.height, text.y) << "text cut down";
            }
            // Each pair is checked from both sides, so one overlap is reported twice, once under
            // each control's name.
            for (wxWindow* other : controls) {
                if (other != control) {
                    EXPECT_FALSE(rect.Intersects(other->GetScreenRect()))
                        << "overlaps " << other->GetLabel().utf8_string();
                }
            }
        }
    }
}

// Shows boxes for real and reads them off the screen before closing them with OK.
class ScreenBoxes : public wxModalDialogHook {
public:
    // What the screen showed for one box, recorded in the order the boxes appeared.
    struct Seen {
        std::string title; // WM_NAME of the box's window
        wxImage icon;      // the picture of the icon the box shows, if any
        // True when the icon's screen rectangle lies wholly within the box's.
        bool iconInside = false;
    };
    std::vector<Seen> seen;

protected:
    // Returning wxID_NONE lets the box go on to be shown; the reading is deferred with CallAfter
    // so it runs inside the box's modal loop, once the box is on screen.
    int Enter(wxDialog* dialog) override
    {
        // A box's ShowModal enters the hooks once itself and once through its base.
        if (!m_watched.insert(dialog).second)
            return wxID_NONE;
        dialog->CallAfter([this, dialog] {
            Seen box;
            // Same polling as Shown; the title stays empty if the box never becomes viewable.
            for (int attempt = 0; attempt < 100; ++attempt) {
                guitest::PumpEvents(30);
                const auto shown = screen::Describe(screen::WindowId(dialog));
                if (shown && shown->viewable) {
                    box.title = shown->title;
                    break;
                }
            }
            // If several bitmaps are shown, the last one read is kept.
            for (wxWindow* child : dialog->GetChildren())
                if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child); bitmap && bitmap->IsShownOnScreen()) {
                    box.icon = bitmap->GetBitmap().ConvertToImage();
                    box.iconInside = dialog->GetScreenRect().Contains(bitmap->GetScreenRect());
                }
            seen.push_back(box);
            // Ending with OK lets the box's ShowModal return, so the code that showed it carries
            // on.
            dialog->EndModal(wxID_OK);
        });
        return wxID_NONE;
    }
    // Forgetting the box on exit lets a later dialog at the same address be watched again.
    void Exit(wxDialog* dialog) override { m_watched.erase(dialog); }

private:
    std::set<wxDialog*> m_watched;
};

// Compares only the three RGB bytes per pixel, so alpha differences are ignored; false if either
// picture is invalid or the sizes differ.
bool SamePicture(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

TEST_F(MainWindowScreenTest, BoxesShowTheirCaptionAndIconInTheTitleBar)
{
    if (wxPlatformInfo::Get().GetOperatingSystemId() & wxOS_WINDOWS)
        GTEST_SKIP() << "Windows draws the message boxes itself, in a loop of its own: there are no controls of the "
                        "toolkit's to read their icon from";
    guitest::LetDialogsShow shown;
    ScreenBoxes boxes;
    // Registered before the first box and unregistered only after OpenWindow, so the start-up box
    // is the third one recorded.
    boxes.Register();
    ShowMessageBox("Unable to compress file", "Error", wxOK | wxCENTRE | wxICON_ERROR);
    ShowMessageBox("File was successfully compressed", "Info", wxOK | wxCENTRE);
    // The start-up box, with a temporary folder that can't hold the translator.
    const std::string notAFolder = m_scratch / "file";
    // A regular file in place of the temporary folder makes extracting the translator fail, which
    // brings up the start-up box.
    WriteBytes(notAFolder, "x");
    TemporaryFolder() = wxString::FromUTF8(notAFolder);
    OpenWindow();
    boxes.Unregister();

    const wxImage error = wxBitmap(wxArtProvider::GetMessageBoxIcon(wxICON_ERROR)).ConvertToImage();
    const wxImage information = wxBitmap(wxArtProvider::GetMessageBoxIcon(wxICON_INFORMATION)).ConvertToImage();
    ASSERT_TRUE(error.IsOk() && information.IsOk()) << "the icon theme has no message box icons";
    // If the two icons were identical, the checks below could not tell an error box from an
    // information box.
    ASSERT_FALSE(SamePicture(error, information));
    const struct {
        const char* title;
        const wxImage& icon;
    } expected[] = {{"Error", error}, {"Info", information}, {"Message", information}};
    ASSERT_EQ(boxes.seen.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(boxes.seen[i].title, expected[i].title);
        EXPECT_TRUE(SamePicture(boxes.seen[i].icon, expected[i].icon)) << "not the expected icon";
        EXPECT_TRUE(boxes.seen[i].iconInside);
    }
}

} // namespace
