#pragma once
#include <wx/bmpbndl.h>
#include <wx/panel.h>
#include <wx/string.h>

class wxBoxSizer;
class wxPaintEvent;
class wxHyperlinkCtrlBase;
class wxStaticBitmap;
class wxStaticText;

// The "About" page: logo, credits, description and the link to the user guide. It is built
// completely by its constructor and never changes afterwards.
class About : public wxPanel {
public:
    explicit About(wxWindow* parent);

private:
    // Lays the page out again when a control's content needs another size than it was given.
    void OnPaint(wxPaintEvent& event);

    // Kept for reference only; the page owns the sizer and its child windows.
    wxBoxSizer* sizer;
    wxStaticBitmap* logo;
    wxHyperlinkCtrlBase* link;
    wxStaticText* credits;
    wxStaticText* description;
};

// The logo decoded from the PNGs compiled into the program: its picture at its own size and at
// twice that, which the toolkit picks from by the screen's scale. Needs the PNG handler registered.
wxBitmapBundle CreateLogoBitmap();

// Where the link of the About page leads: the configured address, with a path (no scheme)
// resolved against the folder of the running program and turned into a file:// URL.
wxString UserGuideUrl();
