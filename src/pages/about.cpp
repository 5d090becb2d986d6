#include "pages/about.h"

#include "pages/accessibility.h"
#include "pages/appearance.h"

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/fontenum.h>
#include <wx/hyperlink.h> // before its generic variant, which needs its base class
#include <wx/generic/hyperlink.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/uri.h>

#include <cstddef>

// The logo, compiled in from resources/logo/logo.png and logo@2x.png (see about.cmake).
extern const unsigned char quarnel_logo_png[];
extern const std::size_t quarnel_logo_png_size;
extern const unsigned char quarnel_logo_2x_png[];
extern const std::size_t quarnel_logo_2x_png_size;

namespace {

#ifdef __WXGTK__
// GTK's own link button underlines its label whatever font it is given; the toolkit's drawn link
// shows the font as set, and behaves the same (opens the URL, offers to copy it).
using GuideLink = wxGenericHyperlinkCtrl;
#else
using GuideLink = wxHyperlinkCtrl;
#endif

const char kCredits[] = "Quarnelv3 by Tovendi\n\nAuthor: Olvenar\nDescription:";

const char kDescription[] = "Program for working with binary files from OS Symbian.\n"
                            "Features of the program:\n"
                            "\u2022 Compress/Decompress files\n"
                            "\u2022 Compress method DEFLATE || BYTEPAIR\n"
                            "\u2022 Change HEAP size";

// The dialog face of the original platform; elsewhere the toolkit's sans-serif face stands in.
wxFont BoldSwissFont(int points)
{
    static const bool haveShellDlg = wxFontEnumerator::IsValidFacename("MS Shell Dlg 2");
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                  haveShellDlg ? wxString("MS Shell Dlg 2") : wxString(), wxFONTENCODING_DEFAULT);
}

} // namespace

namespace {
wxBitmap DecodePng(const unsigned char* data, std::size_t size)
{
    wxMemoryInputStream stream(data, size);
    const wxImage image(stream, wxBITMAP_TYPE_ANY, -1);
    return wxBitmap(image, -1);
}
} // namespace

wxBitmapBundle CreateLogoBitmap()
{
    return wxBitmapBundle::FromBitmaps(DecodePng(quarnel_logo_png, quarnel_logo_png_size),
                                       DecodePng(quarnel_logo_2x_png, quarnel_logo_2x_png_size));
}

wxString UserGuideUrl()
{
    const wxString address = wxString::FromUTF8(QUARNEL_GUIDE_URL);
    // A scheme of one letter would be a Windows drive, so that is a path too.
    const wxURI uri(address);
    if (uri.HasScheme() && uri.GetScheme().length() > 1)
        return address;

    wxFileName guide(address);
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    guide.MakeAbsolute(program.GetPath());
    guide.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return wxFileName::FileNameToURL(guide);
}

About::About(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    // The toolkit keeps one handler per type and deletes a second one for PNG (with a debug
    // line on the console that says nothing to the user).
    {
        wxLogNull quiet;
        wxImage::AddHandler(new wxPNGHandler);
    }

    sizer = new wxBoxSizer(wxVERTICAL);

    logo = new wxStaticBitmap(this, wxID_ANY, CreateLogoBitmap(), wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    sizer->Add(logo, 0, wxALIGN_CENTER, 5);
#ifdef __WXMSW__
    // The native control fills the logo's transparent pixels with a plain colour, while a themed
    // notebook draws its pages with the theme, whose colour it only hints at (and Wine's drawing
    // differs from the hint): the page is painted in that colour too, so that both agree.
    if (auto* notebook = dynamic_cast<wxNotebook*>(parent)) {
        const wxColour page = notebook->GetThemeBackgroundColour();
        SetBackgroundColour(page);
        logo->SetBackgroundColour(page);
    }
#endif

    credits = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(kCredits), wxDefaultPosition, wxDefaultSize, 0,
                               "staticText");
    credits->SetFont(BoldSwissFont(8));
    sizer->Add(credits, 0, wxLEFT | wxRIGHT | wxTOP, 5);

    description = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(kDescription), wxDefaultPosition, wxDefaultSize,
                                   0, "staticText");
    sizer->Add(description, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);

    link = new GuideLink(this, wxID_ANY, wxString::FromUTF8(QUARNEL_GUIDE_LABEL), UserGuideUrl(), wxDefaultPosition,
                         wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
    // Replaces the underlined font the control gives itself.
    link->SetFont(BoldSwissFont(10));
    // The drawn link answers only Space and tells a screen reader nothing of itself; a link is
    // followed with Enter, and is read out as a link with its label.
    link->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_RETURN && event.GetKeyCode() != WXK_NUMPAD_ENTER) {
            event.Skip();
            return;
        }
        link->SetVisited();
        link->SendEvent();
    });
    SetAccessibleRole(link, AccessibleRole::Link);
    SetAccessibleName(link, link->GetLabel());
    appearance::KeepLinkReadable(*link);
    sizer->Add(5, 5, 0, 0, 0);
    sizer->Add(link, 0, wxALIGN_CENTER, 0);

    SetSizer(sizer, true);

    // GTK sizes the texts of a page that is not on screen by the fonts they had before ours were
    // applied, and catches up only when the page is first drawn.
    Bind(wxEVT_PAINT, &About::OnPaint, this);
}

void About::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this); // the page draws nothing itself
    for (wxWindow* child : GetChildren())
        if (child->GetSize() != child->GetBestSize()) {
            CallAfter([this] { Layout(); });
            return;
        }
}
