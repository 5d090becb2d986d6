// The About page in a notebook of a main-window-sized frame, as the program shows it.
#include "gui_test.h"

#include "pages/about.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/notebook.h>
#include <wx/platinfo.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// Readable sizes in failure messages (found by argument-dependent lookup, so in wxSize's namespace).
void PrintTo(const wxSize& size, std::ostream* out)
{
    *out << size.x << "x" << size.y;
}

namespace {

// The texts as the user must see them, written with wide escapes so that they do not depend on
// how the page's source spells its special characters.
const wxString kCredits = L"Quarnelv3 by Tovendi\n\nAuthor: Olvenar\nDescription:";
const wxString kDescription = L"Program for working with binary files from OS Symbian.\n"
                              L"Features of the program:\n"
                              L"\u2022 Compress/Decompress files\n"
                              L"\u2022 Compress method DEFLATE || BYTEPAIR\n"
                              L"\u2022 Change HEAP size";

int CountPngHandlers()
{
    int count = 0;
    for (wxObject* object : wxImage::GetHandlers())
        if (static_cast<wxImageHandler*>(object)->GetType() == wxBITMAP_TYPE_PNG)
            ++count;
    return count;
}

// A frame like the main window: 480 x 310, or larger where the pages need it, a notebook with a
// first page and the About page.
class AboutPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "About test", wxDefaultPosition, wxSize(480, 310),
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        notebook = new wxNotebook(frame, wxID_ANY);
        auto* first = new wxPanel(notebook);
        about = new About(notebook);
        notebook->AddPage(first, "Main window", false);
        notebook->AddPage(about, "About", false);
        wxSize client = frame->GetClientSize();
        client.IncTo(notebook->GetBestSize());
        frame->SetClientSize(client);
        // As in the program: the window opens on the first page, the user then picks "About".
        frame->Show();
        guitest::PumpEvents(300);
        notebook->SetSelection(1);
        guitest::PumpEvents(300);
    }

    void TearDown() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    // The page's children in creation order.
    std::vector<wxWindow*> Controls() const { return {about->GetChildren().begin(), about->GetChildren().end()}; }
    wxStaticBitmap* Logo() const { return dynamic_cast<wxStaticBitmap*>(Controls().at(0)); }
    wxStaticText* Credits() const { return dynamic_cast<wxStaticText*>(Controls().at(1)); }
    wxStaticText* Description() const { return dynamic_cast<wxStaticText*>(Controls().at(2)); }
    wxHyperlinkCtrlBase* Link() const { return dynamic_cast<wxHyperlinkCtrlBase*>(Controls().at(3)); }

    wxFrame* frame = nullptr;
    wxNotebook* notebook = nullptr;
    About* about = nullptr;
};

TEST_F(AboutPageTest, PageIsAPlainPanel)
{
    EXPECT_EQ(about->GetName(), "panel");
    EXPECT_EQ(about->GetWindowStyleFlag() & (wxTAB_TRAVERSAL | wxBORDER_MASK), wxTAB_TRAVERSAL | wxNO_BORDER);
    EXPECT_EQ(notebook->GetPageText(1), "About");
}

TEST_F(AboutPageTest, ControlsInOrderWithTextsAndNames)
{
    const std::vector<wxWindow*> controls = Controls();
    ASSERT_EQ(controls.size(), 4u);
    ASSERT_NE(Logo(), nullptr) << "first control is not a static bitmap";
    ASSERT_NE(Credits(), nullptr) << "second control is not a static text";
    ASSERT_NE(Description(), nullptr) << "third control is not a static text";
    ASSERT_NE(Link(), nullptr) << "fourth control is not a hyperlink";

    struct Expected {
        wxWindow* control;
        const char* name;
        wxString label; // empty: not checked (the bitmap)
    };
    const Expected table[] = {
        {Logo(), "staticBitmap", {}},
        {Credits(), "staticText", kCredits},
        {Description(), "staticText", kDescription},
        {Link(), "hyperlink", wxString::FromUTF8(QUARNEL_GUIDE_LABEL)},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.control->GetName(), e.name);
        if (!e.label.empty()) {
            EXPECT_EQ(e.control->GetLabel().utf8_string(), e.label.utf8_string());
        }
    }
    // The plain texts take no style of their own: left-aligned, no border, no ellipsis.
    for (wxWindow* text : {static_cast<wxWindow*>(Credits()), static_cast<wxWindow*>(Description())})
        EXPECT_EQ(text->GetWindowStyleFlag() & (wxALIGN_MASK | wxBORDER_MASK | wxST_ELLIPSIZE_END), 0);
    EXPECT_EQ(Link()->GetWindowStyleFlag() &
                  (wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxHL_ALIGN_RIGHT | wxHL_ALIGN_CENTRE | wxBORDER_MASK),
              wxHL_DEFAULT_STYLE);
}

TEST_F(AboutPageTest, DefaultLinkLabelIsUserGuide)
{
    if (wxString::FromUTF8(QUARNEL_GUIDE_LABEL) != "User guide")
        GTEST_SKIP() << "the link label is configured to \"" << QUARNEL_GUIDE_LABEL << "\"";
    EXPECT_EQ(Link()->GetLabel(), "User guide");
}

TEST_F(AboutPageTest, FontsAreBoldWithoutUnderline)
{
    struct Expected {
        const char* what;
        wxWindow* control;
        int points;
    };
    const Expected table[] = {{"credits", Credits(), 8}, {"link", Link(), 10}};
    for (const Expected& e : table) {
        SCOPED_TRACE(e.what);
        const wxFont font = e.control->GetFont();
        EXPECT_EQ(font.GetPointSize(), e.points);
        EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
        EXPECT_FALSE(font.GetUnderlined());
        EXPECT_EQ(font.GetFamily(), wxFONTFAMILY_SWISS);
    }
    // The description keeps the page's font.
    EXPECT_EQ(Description()->GetFont(), about->GetFont());
    EXPECT_NE(Description()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

// What the screen shows of a window, read back from the X server.
wxImage Grab(wxWindow* window)
{
    const wxRect area = window->GetScreenRect();
    wxBitmap shot(area.width, area.height);
    wxMemoryDC memory(shot);
    wxScreenDC screen;
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    memory.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

// An underline is a row of the link drawn in one stroke across most of its text; letters leave
// gaps in every row.
TEST_F(AboutPageTest, LinkIsDrawnWithoutUnderline)
{
    guitest::PumpEvents(200);
    const wxImage link = Grab(Link());
    ASSERT_TRUE(link.IsOk());
    const wxColour background = about->GetBackgroundColour();
    int inkRows = 0;
    for (int y = 0; y < link.GetHeight(); ++y) {
        int ink = 0, longest = 0;
        for (int x = 0; x < link.GetWidth(); ++x) {
            const int distance = std::abs(link.GetRed(x, y) - background.Red()) +
                                 std::abs(link.GetGreen(x, y) - background.Green()) +
                                 std::abs(link.GetBlue(x, y) - background.Blue());
            ink = distance > 120 ? ink + 1 : 0;
            longest = std::max(longest, ink);
        }
        inkRows += longest > 0 ? 1 : 0;
        EXPECT_LT(longest, link.GetWidth() * 3 / 4) << "row " << y << " is a line across the link";
    }
    EXPECT_GT(inkRows, 5) << "the link's text was not found on the screen";
}

// Where the logo is transparent the page shows through, in the colour the page is drawn with on
// screen (on Windows a themed notebook draws it, not in the panel's own colour).
TEST_F(AboutPageTest, LogoCornersShowThePageBehindThem)
{
    guitest::PumpEvents(200);
    const wxImage page = Grab(about);
    const wxImage logo = Grab(Logo());
    ASSERT_TRUE(page.IsOk());
    ASSERT_TRUE(logo.IsOk());
    // A point of the page left of the logo, where nothing is drawn.
    const wxPoint bare(Logo()->GetPosition().x / 2, Logo()->GetPosition().y + 2);
    const wxColour expected(page.GetRed(bare.x, bare.y), page.GetGreen(bare.x, bare.y), page.GetBlue(bare.x, bare.y));
    for (const wxPoint corner : {wxPoint(0, 0), wxPoint(logo.GetWidth() - 1, 0), wxPoint(0, logo.GetHeight() - 1),
                                 wxPoint(logo.GetWidth() - 1, logo.GetHeight() - 1)}) {
        const wxColour shown(logo.GetRed(corner.x, corner.y), logo.GetGreen(corner.x, corner.y),
                             logo.GetBlue(corner.x, corner.y));
        EXPECT_EQ(shown.GetAsString(wxC2S_CSS_SYNTAX), expected.GetAsString(wxC2S_CSS_SYNTAX))
            << "corner " << corner.x << "," << corner.y;
    }
}

TEST_F(AboutPageTest, LayoutFromTopToBottom)
{
    const wxSize page = about->GetClientSize();
    ASSERT_GT(page.x, 300) << "the page was not laid out in the notebook";
    const wxRect logo = Logo()->GetRect();
    const wxRect credits = Credits()->GetRect();
    const wxRect description = Description()->GetRect();
    const wxRect link = Link()->GetRect();

    // Every control has the size its content needs (a text sized for another font leaves gaps).
    for (wxWindow* control : Controls())
        EXPECT_EQ(control->GetSize(), control->GetBestSize()) << control->GetName();

    EXPECT_EQ(logo.GetSize(), wxSize(88, 88));
    EXPECT_EQ(logo.y, 0) << "the logo touches the top edge";
    EXPECT_EQ(logo.x, (page.x - logo.width) / 2) << "the logo is centred";

    EXPECT_EQ(credits.x, 5);
    EXPECT_EQ(credits.y, logo.GetBottom() + 1 + 5) << "5 px below the logo";
    EXPECT_EQ(description.x, 5);
    EXPECT_EQ(description.y, credits.GetBottom() + 1) << "directly below the credits";
    EXPECT_GT(description.height, credits.height) << "five lines against four in a smaller font";

    EXPECT_EQ(link.y, description.GetBottom() + 1 + 10) << "bottom border 5 + spacer 5";
    EXPECT_EQ(link.x, (page.x - link.width) / 2) << "the link is centred";
    EXPECT_LE(link.GetBottom(), page.y) << "the link fits on the page";
}

TEST_F(AboutPageTest, LogoShowsTheCompiledInPicture)
{
    wxImage expected;
    {
        wxLogNull quiet;
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        ASSERT_TRUE(expected.LoadFile(QUARNEL_LOGO_FILE, wxBITMAP_TYPE_PNG));
    }
    ASSERT_EQ(expected.GetSize(), wxSize(88, 88));
    ASSERT_TRUE(expected.HasAlpha());

    const wxImage shown = Logo()->GetBitmap().ConvertToImage();
    ASSERT_EQ(shown.GetSize(), expected.GetSize());
    ASSERT_TRUE(shown.HasAlpha()) << "the logo lost its transparency";
    // Windows keeps bitmaps with their colours multiplied by alpha: a half-transparent pixel comes
    // back within that rounding, an opaque one exactly. Elsewhere every pixel comes back as it was.
    const bool premultiplied = (wxPlatformInfo::Get().GetOperatingSystemId() & wxOS_WINDOWS) != 0;
    int differing = 0;
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 88; ++x) {
            const int alpha = expected.GetAlpha(x, y);
            const int slack = alpha == 0 ? 255 : premultiplied ? (255 + alpha - 1) / alpha - 1 : 0;
            const auto within = [slack](int a, int b) { return std::abs(a - b) <= slack; };
            const bool same = shown.GetAlpha(x, y) == alpha && within(shown.GetRed(x, y), expected.GetRed(x, y)) &&
                              within(shown.GetGreen(x, y), expected.GetGreen(x, y)) &&
                              within(shown.GetBlue(x, y), expected.GetBlue(x, y));
            differing += same ? 0 : 1;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(AboutPageTest, LinkPointsAtTheGuideInTheBuildTreeOrTheConfiguredAddress)
{
    const wxString url = Link()->GetURL();
    const wxString configured = wxString::FromUTF8(QUARNEL_GUIDE_URL);
    if (configured.Contains("://")) {
        EXPECT_EQ(url.utf8_string(), configured.utf8_string()) << "a web address is used as given";
        return;
    }
    if (!configured.empty())
        GTEST_SKIP() << "the link is configured to the path " << QUARNEL_GUIDE_URL;
    ASSERT_TRUE(url.StartsWith("file://")) << url;
    const wxFileName guide = wxFileName::URLToFileName(url);
    ASSERT_TRUE(guide.FileExists()) << guide.GetFullPath();

    // Tests are built into the same folder as the program, so the copy must sit in this build.
    wxFileName buildTree(wxStandardPaths::Get().GetExecutablePath());
    buildTree.RemoveLastDir();
    EXPECT_TRUE(guide.GetFullPath().StartsWith(buildTree.GetPath())) << guide.GetFullPath();

    wxString copy, source;
    ASSERT_TRUE(wxFFile(guide.GetFullPath()).ReadAll(&copy));
    ASSERT_TRUE(wxFFile(QUARNEL_GUIDE_SOURCE).ReadAll(&source));
    EXPECT_TRUE(copy == source) << "the build tree's guide is out of date";
}

// A PNG handler registered before the page is built, or none: exactly one afterwards, and the
// logo decodes either way.
TEST(AboutPngHandler, RegistrationLeavesExactlyOne)
{
    for (const bool registeredBefore : {false, true}) {
        SCOPED_TRACE(registeredBefore ? "handler registered before" : "no handler before");
        while (wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::RemoveHandler(wxImage::FindHandler(wxBITMAP_TYPE_PNG)->GetName());
        if (registeredBefore)
            wxImage::AddHandler(new wxPNGHandler);

        auto* frame = new wxFrame(nullptr, wxID_ANY, "handler test");
        auto* first = new About(frame);
        auto* second = new About(frame);
        EXPECT_EQ(CountPngHandlers(), 1);
        for (About* page : {first, second}) {
            auto* logo = dynamic_cast<wxStaticBitmap*>(page->GetChildren().GetFirst()->GetData());
            ASSERT_NE(logo, nullptr);
            EXPECT_EQ(logo->GetBitmap().GetSize(), wxSize(88, 88));
        }
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
}

} // namespace
