// The main window on the desktops users have, measured from the pixels the screen shows. Each run
// is one desktop look (with-desktop.sh: a theme set through GTK_THEME or XSETTINGS, a font scale,
// an Xft DPI), under openbox:
//  - DesktopLook: the log's text and the About link readable (WCAG 2 contrast of the pixels), texts
//    whole in the text fields and labels, the window whole and centred;
//  - DesktopChange: the DPI and the font changed while the window is open, as a settings manager
//    does when the user changes them, and the window laid out again for them;
//  - SharpLogo: on a screen scaled by 2, the logo drawn from its picture at twice the size, not
//    blown up from the small one.
#include "main_window_fixture.h"
#include "screen.h"

#include "pages/com_decom.h"

#include <wx/hyperlink.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// WCAG 2's relative luminance and contrast ratio.
double Luminance(const wxColour& colour)
{
    const auto linear = [](unsigned char channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
}

double Contrast(const wxColour& a, const wxColour& b)
{
    const double la = Luminance(a) + 0.05, lb = Luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

std::string Hex(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

wxColour Pixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// The colour most pixels of the picture have: what the text stands on.
wxColour Background(const wxImage& image)
{
    std::map<unsigned long, int> counts;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            ++counts[Pixel(image, x, y).GetRGB()];
    unsigned long most = 0;
    int mostCount = 0;
    for (const auto& [rgb, count] : counts)
        if (count > mostCount) {
            most = rgb;
            mostCount = count;
        }
    wxColour colour;
    colour.SetRGB(static_cast<wxUint32>(most));
    return colour;
}

// The pixel that stands out most from the background: the core of a glyph's stroke, where the
// text shows its full colour.
wxColour Ink(const wxImage& image, const wxColour& background)
{
    wxColour ink = background;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (Contrast(Pixel(image, x, y), background) > Contrast(ink, background))
                ink = Pixel(image, x, y);
    return ink;
}

// The box of the pixels that stand out from the background, even faintly (the glyphs' edges).
wxRect InkBox(const wxImage& image)
{
    const wxColour background = Background(image);
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (Contrast(Pixel(image, x, y), background) >= 1.5) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

// Waits until the window is on screen (in its window manager's frame, unless it has none), and
// says where.
screen::ShownWindow Framed(wxWindow* window, bool decorated = true)
{
    const wxMilliClock_t end = wxGetLocalTimeMillis() + 5000;
    std::optional<screen::ShownWindow> shown;
    do {
        guitest::PumpEvents(30);
        shown = screen::Describe(screen::WindowId(window));
    } while (!(shown && shown->viewable && (shown->frame != shown->client || !decorated)) &&
             wxGetLocalTimeMillis() < end);
    EXPECT_TRUE(shown && shown->viewable) << "the window is not on screen";
    return shown.value_or(screen::ShownWindow{});
}

// The ink of `text` set in `font` by a label with all the room it needs, in a window of its own:
// how big the text is when nothing cuts it.
wxSize UncutInk(const wxString& text, const wxFont& font)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "reference", wxPoint(0, 0), wxDefaultSize,
                              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR);
    auto* panel = new wxPanel(frame);
    auto* label = new wxStaticText(panel, wxID_ANY, text, wxPoint(20, 20));
    label->SetFont(font);
    frame->SetClientSize(label->GetBestSize() + wxSize(40, 40));
    frame->Show();
    Framed(frame, false);
    guitest::PumpEvents(100);
    const wxRect ink = InkBox(screen::Capture(panel->GetScreenRect()));
    frame->Destroy();
    wxTheApp->ProcessIdle();
    return ink.GetSize();
}

// The ink of a control's text as the screen shows it, without the control's outer `frame` pixels
// (borders and their padding).
wxSize ShownInk(wxWindow* control, int frame)
{
    wxRect area = control->GetScreenRect();
    area.Deflate(frame);
    return InkBox(screen::Capture(area)).GetSize();
}

// A text with marks above capitals and tails below the line, the parts a cut loses first.
const char kTallText[] = "\xc3\x89gjpq|\xc3\x85y_";

class DesktopTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        if (!screen::WindowManagerRunning())
            FAIL() << "no window manager on the display (run under with-window-manager.sh)";
        MainWindowTest::SetUp();
    }

    Okno* Open()
    {
        Okno* frame = OpenWindow();
        Framed(frame);
        guitest::PumpEvents(300);
        return frame;
    }

    wxNotebook* Notebook() { return dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", m_window)); }

    // The processing page's text field of one line (the path) or of many (the log).
    wxTextCtrl* PageField(bool multiLine)
    {
        for (wxWindow* child : m_window->ProcessingPage().GetChildren())
            if (auto* field = dynamic_cast<wxTextCtrl*>(child); field && field->IsMultiLine() == multiLine)
                return field;
        ADD_FAILURE() << "no such field";
        return nullptr;
    }

    void ShowPage(size_t index)
    {
        Notebook()->SetSelection(index);
        guitest::PumpEvents(400);
    }

    // Moves the keyboard focus off the text fields, whose cursor would count as ink.
    void FocusAButton()
    {
        for (wxWindow* child : m_window->ProcessingPage().GetChildren())
            if (auto* button = dynamic_cast<wxButton*>(child)) {
                button->SetFocus();
                break;
            }
        guitest::PumpEvents(100);
    }

    // The window's frame inside the screen, centred on it (to the pixel, give or take rounding).
    void ExpectWholeAndCentred(const screen::ShownWindow& shown)
    {
        const wxSize screenSize = screen::ScreenSize();
        EXPECT_TRUE(wxRect(screenSize).Contains(shown.frame))
            << "frame " << shown.frame.x << "," << shown.frame.y << " " << shown.frame.width << "x"
            << shown.frame.height << " on a screen of " << screenSize.x << "x" << screenSize.y;
        EXPECT_NEAR(shown.frame.x, (screenSize.x - shown.frame.width) / 2, 2) << "not centred across";
        EXPECT_NEAR(shown.frame.y, (screenSize.y - shown.frame.height) / 2, 2) << "not centred down";
    }

    // The path field shows a tall text as whole as a label with all the room it needs.
    void ExpectPathFieldWhole()
    {
        wxTextCtrl* path = PageField(false);
        ASSERT_NE(path, nullptr);
        path->ChangeValue(wxString::FromUTF8(kTallText));
        FocusAButton();
        guitest::PumpEvents(200);
        const wxSize uncut = UncutInk(path->GetValue(), path->GetFont());
        const wxSize shown = ShownInk(path, 2);
        EXPECT_GE(shown.y, uncut.y - 1) << "the path field cuts its text down";
        EXPECT_GE(shown.x, uncut.x - 1) << "the path field cuts its text across";
    }

    // A label shows as much ink as the same text with all the room it needs.
    void ExpectLabelWhole(wxWindow* label)
    {
        SCOPED_TRACE(label->GetLabel().utf8_string());
        const wxSize uncut = UncutInk(label->GetLabel(), label->GetFont());
        const wxSize shown = ShownInk(label, 0);
        EXPECT_GE(shown.x, uncut.x - 1) << "cut across";
        EXPECT_GE(shown.y, uncut.y - 1) << "cut down";
    }
};

using DesktopLook = DesktopTest;

TEST_F(DesktopLook, LogTextReadsOnItsWheatBackground)
{
    Open();
    wxTextCtrl* log = PageField(true);
    ASSERT_NE(log, nullptr);
    log->ChangeValue("[12:00:00] - Result: Unable to compress file\n=============================\nError:\n"
                     "petran: not an E32 image (bad signature)");
    FocusAButton();
    guitest::PumpEvents(200);
    wxRect area = log->GetScreenRect();
    area.Deflate(3);
    const wxImage shown = screen::Capture(area);
    const wxColour background = Background(shown);
    // The toolkit's own wheat, not CSS's.
    const wxColour wheat = wxTheColourDatabase->Find("WHEAT");
    EXPECT_EQ(Hex(background), Hex(wheat)) << "the log's background is not wheat";
    const wxColour ink = Ink(shown, background);
    RecordProperty("log_contrast", wxString::Format("%.2f (%s on %s)", Contrast(ink, background), Hex(ink),
                                                    Hex(background)).utf8_string());
    EXPECT_GE(Contrast(ink, background), 4.5) << "text " << Hex(ink) << " on " << Hex(background);
}

TEST_F(DesktopLook, AboutLinkReadsOnThePageInTheThemesLinkColour)
{
    Open();
    ShowPage(1);
    wxWindow* link = wxWindow::FindWindowByName("hyperlink", m_window);
    ASSERT_NE(link, nullptr);
    const wxImage shown = screen::Capture(link->GetScreenRect());
    const wxColour page = Background(shown);
    const wxColour ink = Ink(shown, page);
    RecordProperty("link_contrast",
                   wxString::Format("%.2f (%s on %s)", Contrast(ink, page), Hex(ink), Hex(page)).utf8_string());
    EXPECT_GE(Contrast(ink, page), 4.5) << "link " << Hex(ink) << " on " << Hex(page);
    // Where the theme's own link colour reads on the page, that is the colour.
    const wxColour themes = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    if (Contrast(themes, page) >= 4.5) {
        EXPECT_LT(Contrast(ink, themes), 1.1) << "link " << Hex(ink) << ", the theme's " << Hex(themes);
    }
}

TEST_F(DesktopLook, WindowIsWholeAndCentredWithItsTextsUncut)
{
    Okno* frame = Open();
    ExpectWholeAndCentred(Framed(frame));

    ExpectPathFieldWhole();

    for (wxWindow* control : m_window->ProcessingPage().GetChildren())
        if (dynamic_cast<wxStaticText*>(control))
            ExpectLabelWhole(control);
    ShowPage(1);
    for (wxWindow* control : Notebook()->GetPage(1)->GetChildren())
        if (dynamic_cast<wxStaticText*>(control))
            ExpectLabelWhole(control);
}

// Reads the heap prompt's field off the screen while the prompt is open, then cancels it.
class HeapPromptReader : public wxModalDialogHook {
public:
    wxSize shown, uncut;
    bool seen = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (seen || !dynamic_cast<wxTextEntryDialog*>(dialog))
            return wxID_NONE;
        seen = true;
        dialog->CallAfter([this, dialog] {
            Framed(dialog);
            wxTextCtrl* field = nullptr;
            wxButton* button = nullptr;
            for (wxWindow* child : dialog->GetChildren()) {
                if (!field)
                    field = dynamic_cast<wxTextCtrl*>(child);
                if (!button)
                    button = dynamic_cast<wxButton*>(child);
            }
            if (field) {
                field->ChangeValue(wxString::FromUTF8(kTallText));
                if (button)
                    button->SetFocus();
                guitest::PumpEvents(300);
                shown = ShownInk(field, 2);
                uncut = UncutInk(field->GetValue(), field->GetFont());
            }
            dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

TEST_F(DesktopLook, HeapPromptShowsItsTextWhole)
{
    Open();
    wxTextCtrl* path = PageField(false);
    ASSERT_NE(path, nullptr);
    path->ChangeValue(wxString::FromUTF8(m_scratch.Path()) + "/app.exe");
    guitest::LetDialogsShow show;
    HeapPromptReader reader;
    reader.Register();
    guitest::Click(wxWindow::FindWindowById(ComDecom::ID_CHANGE_HEAP_SIZE, m_window));
    reader.Unregister();
    ASSERT_TRUE(reader.seen) << "the prompt did not open";
    EXPECT_GE(reader.shown.y, reader.uncut.y - 1) << "the prompt's field cuts its text down";
    EXPECT_GE(reader.shown.x, reader.uncut.x - 1) << "the prompt's field cuts its text across";
}

using DesktopChange = DesktopTest;

void ForgetSizes(wxWindow* window)
{
    window->InvalidateBestSize();
    for (wxWindow* child : window->GetChildren())
        ForgetSizes(child);
}

// Sets one setting of the running settings manager (with-desktop.sh) and has it announce it.
void ChangeSetting(const std::string& name, const std::string& value)
{
    const char* file = std::getenv("QUARNEL_XSETTINGS_FILE");
    const char* pid = std::getenv("QUARNEL_XSETTINGS_PID");
    ASSERT_TRUE(file && pid) << "run under with-desktop.sh";
    std::ifstream in(file);
    std::stringstream kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + " ", 0) != 0)
            kept << line << "\n";
    in.close();
    std::ofstream(file) << kept.str() << name << " " << value << "\n";
    ASSERT_EQ(kill(std::atoi(pid), SIGHUP), 0);
}

TEST_F(DesktopChange, WindowIsLaidOutAgainForANewDpiOrFont)
{
    Okno* frame = Open();
    const struct {
        const char* what;
        const char* name;
        const char* value;
        bool grows;
    } changes[] = {
        {"Xft DPI 192", "Xft/DPI", "196608", true},
        {"back to Xft DPI 96", "Xft/DPI", "98304", false},
        {"a larger font", "Gtk/FontName", "\"Sans 14\"", true},
        {"back to the usual font", "Gtk/FontName", "\"Sans 10\"", false},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        const wxSize old = Framed(frame).client.GetSize();
        ChangeSetting(change.name, change.value);
        const wxMilliClock_t end = wxGetLocalTimeMillis() + 3000;
        while (Framed(frame).client.GetSize() == old && wxGetLocalTimeMillis() < end)
            guitest::PumpEvents(50);
        guitest::PumpEvents(500);
        const screen::ShownWindow shown = Framed(frame);
        if (change.grows) {
            EXPECT_GT(shown.client.height, old.y) << "the window did not grow";
        } else {
            EXPECT_LT(shown.client.height, old.y) << "the window did not shrink";
        }
        ExpectWholeAndCentred(shown);
        const screen::SizeHints hints = screen::NormalHints(shown.id);
        EXPECT_EQ(hints.min, shown.client.GetSize()) << "the user could resize it";
        EXPECT_EQ(hints.max, shown.client.GetSize()) << "the user could resize it";

        for (size_t index = 0; index < Notebook()->GetPageCount(); ++index) {
            ShowPage(index);
            for (wxWindow* control : Notebook()->GetPage(index)->GetChildren()) {
                SCOPED_TRACE(control->GetLabel().utf8_string());
                if (dynamic_cast<wxTextCtrl*>(control))
                    continue; // the toolkit's own measure of a field falls short; the screen shows them
                // What the control needs now, measured afresh by the toolkit.
                control->InvalidateBestSize();
                const wxSize needed = control->GetBestSize();
                EXPECT_GE(control->GetSize().x, needed.x) << "narrower than its content";
                EXPECT_GE(control->GetSize().y, needed.y) << "lower than its content";
                if (dynamic_cast<wxStaticText*>(control))
                    ExpectLabelWhole(control);
            }
        }
        ShowPage(0);
        ExpectPathFieldWhole();
    }
    // As large as a window opened with these settings: 480 x 310 with the decorations, or what the
    // pages need.
    const screen::ShownWindow shown = Framed(frame);
    const wxSize decorations = shown.frame.GetSize() - shown.client.GetSize();
    ForgetSizes(frame);
    const wxSize needed = Notebook()->GetBestSize();
    EXPECT_EQ(shown.client.width, std::max(480 - decorations.x, needed.x)) << "back to the first settings";
    EXPECT_EQ(shown.client.height, std::max(310 - decorations.y, needed.y)) << "back to the first settings";
}

// Where every control of both pages stands, relative to the window's own area, and that area's
// size: the layout as the screen shows it.
struct Layout {
    wxSize client;
    std::map<std::string, wxRect> controls;
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << "window " << layout.client.x << "x" << layout.client.y;
    for (const auto& [name, rect] : layout.controls)
        *out << "\n  " << name << " at " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
}

// The controls that differ, or that one layout lacks.
std::string Differences(const Layout& now, const Layout& expected)
{
    std::ostringstream text;
    if (now.client != expected.client)
        text << "window " << now.client.x << "x" << now.client.y << " instead of " << expected.client.x << "x"
             << expected.client.y << "\n";
    for (const auto& [name, rect] : expected.controls) {
        const auto found = now.controls.find(name);
        if (found == now.controls.end())
            text << name << " is missing\n";
        else if (found->second != rect)
            text << name << " at " << found->second.x << "," << found->second.y << " " << found->second.width << "x"
                 << found->second.height << " instead of " << rect.x << "," << rect.y << " " << rect.width << "x"
                 << rect.height << "\n";
    }
    return text.str();
}

Layout LayoutOf(wxWindow* frame)
{
    Layout layout;
    const screen::ShownWindow shown = Framed(frame);
    layout.client = shown.client.GetSize();
    auto* notebook = dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", frame));
    EXPECT_NE(notebook, nullptr);
    if (!notebook)
        return layout;
    for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
        notebook->SetSelection(page);
        guitest::PumpEvents(300);
        int index = 0;
        for (wxWindow* control : notebook->GetPage(page)->GetChildren()) {
            wxRect rect = control->GetScreenRect();
            rect.Offset(-shown.client.GetPosition());
            const std::string name = wxString::Format("page %zu control %d (%s \"%s\")", page, index++,
                                                      control->GetClassInfo()->GetClassName(), control->GetLabel())
                                         .utf8_string();
            layout.controls[name] = rect;
        }
    }
    notebook->SetSelection(0);
    guitest::PumpEvents(200);
    return layout;
}

// Changes the DPI through the settings manager and lets the window settle at its new size.
void ChangeDpi(wxWindow* frame, int dpi)
{
    const wxSize old = Framed(frame).client.GetSize();
    ChangeSetting("Xft/DPI", std::to_string(dpi * 1024));
    const wxMilliClock_t end = wxGetLocalTimeMillis() + 3000;
    while (Framed(frame).client.GetSize() == old && wxGetLocalTimeMillis() < end)
        guitest::PumpEvents(50);
    // The window lays itself out again while GTK restyles its widgets.
    guitest::PumpEvents(2500);
}

// 96 -> 192 -> 96 dpi while the window is open: at each step the window is laid out as a window
// opened afresh at that DPI is, so a change and its undoing leave no trace.
TEST_F(DesktopChange, DpiChangedThereAndBackLaysTheWindowOutAsAFreshStart)
{
    Okno* frame = Open();
    const Layout atStart = LayoutOf(frame);

    ChangeDpi(frame, 192);
    const Layout changed = LayoutOf(frame);
    {
        wxWeakRef<Okno> fresh = OpenMainWindow(*wxTheApp);
        Framed(fresh);
        guitest::PumpEvents(500);
        const Layout freshAt192 = LayoutOf(fresh);
        EXPECT_EQ(Differences(changed, freshAt192), "") << "a window opened at 192 dpi: " << testing::PrintToString(freshAt192);
        fresh->Close(true);
        wxTheApp->ProcessIdle();
    }

    ChangeDpi(frame, 96);
    const Layout back = LayoutOf(frame);
    EXPECT_EQ(Differences(back, atStart), "") << "at start: " << testing::PrintToString(atStart);
}

bool AnimationsOn()
{
    gboolean on = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-enable-animations", &on, nullptr);
    return on;
}

// An operation stills the theme's transitions only for its own moments: afterwards the window
// animates as the desktop says again, and still follows the desktop when the user changes it.
TEST_F(DesktopChange, AnOperationGivesTheDesktopItsAnimationSettingBack)
{
    Okno* frame = Open();
    ASSERT_TRUE(AnimationsOn()) << "the desktop starts with animations on";
    frame->ProcessingPage().TakeFileName(wxString::FromUTF8(m_scratch / "missing.exe"));
    wxTEST_DIALOG(guitest::Click(frame->FindWindow(ComDecom::ID_DECOMPRESS)),
                  guitest::ExpectMessageBox("Unable to decompress file", "Error"));
    const wxMilliClock_t end = wxGetLocalTimeMillis() + 5000;
    while (!AnimationsOn() && wxGetLocalTimeMillis() < end)
        guitest::PumpEvents(50);
    EXPECT_TRUE(AnimationsOn()) << "the program kept the animations off";

    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "turned on" : "turned off");
        ChangeSetting("Gtk/EnableAnimations", on ? "1" : "0");
        const wxMilliClock_t changed = wxGetLocalTimeMillis() + 3000;
        while (AnimationsOn() != on && wxGetLocalTimeMillis() < changed)
            guitest::PumpEvents(50);
        EXPECT_EQ(AnimationsOn(), on) << "the desktop's setting is no longer followed";
    }
}

using SharpLogo = DesktopTest;

TEST_F(SharpLogo, LogoIsDrawnFromItsPictureAtTwiceTheSize)
{
    Open();
    ShowPage(1);
    wxWindow* logo = wxWindow::FindWindowByName("staticBitmap", m_window);
    ASSERT_NE(logo, nullptr);
    ASSERT_EQ(logo->GetContentScaleFactor(), 2.0) << "run with GDK_SCALE=2";
    // The toolkit's coordinates count logical pixels; the screen has two for each. A few pixels
    // more around it, since the picture may sit off the control's middle by a pixel or two.
    const wxRect area = logo->GetScreenRect();
    constexpr int margin = 4;
    const wxImage shown = screen::Capture(
        wxRect(area.x * 2 - margin, area.y * 2 - margin, area.width * 2 + 2 * margin, area.height * 2 + 2 * margin));
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(QUARNEL_LOGO_2X_FILE, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(shown.IsOk());

    // The picture laid over the page as the screen should show it, against what it shows, where
    // it fits best.
    const wxColour page = Background(shown);
    const auto differenceAt = [&](int left, int top) {
        double difference = 0;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) {
                const double alpha = picture.HasAlpha() ? picture.GetAlpha(x, y) / 255.0 : 1.0;
                const wxColour seen = Pixel(shown, left + x, top + y);
                const auto expected = [alpha](unsigned char ink, unsigned char under) {
                    return alpha * ink + (1 - alpha) * under;
                };
                difference += std::abs(seen.Red() - expected(picture.GetRed(x, y), page.Red())) +
                              std::abs(seen.Green() - expected(picture.GetGreen(x, y), page.Green())) +
                              std::abs(seen.Blue() - expected(picture.GetBlue(x, y), page.Blue()));
            }
        return difference / (3.0 * picture.GetWidth() * picture.GetHeight());
    };
    double mean = 255;
    for (int top = 0; top + picture.GetHeight() <= shown.GetHeight(); ++top)
        for (int left = 0; left + picture.GetWidth() <= shown.GetWidth(); ++left)
            mean = std::min(mean, differenceAt(left, top));
    RecordProperty("logo_difference", wxString::Format("%.2f", mean).utf8_string());
    EXPECT_LT(mean, 1.0) << "the logo differs from its picture at twice the size by " << mean << " a channel";
}

} // namespace
