#pragma once
// How the window follows the desktop it runs on: colours of its own chosen against the theme so
// that they stay readable (dark and high-contrast themes), and a new layout when the system's font
// or its DPI changes while the program runs. What differs between systems is kept here too.
#include <wx/colour.h>

#include <functional>
#include <initializer_list>

class wxHyperlinkCtrlBase;
class wxTextCtrl;
class wxTopLevelWindow;

namespace appearance {

// The least contrast ratio text needs against its background (WCAG 2, level AA).
constexpr double kReadableContrast = 4.5;

// The WCAG 2 contrast ratio of two opaque colours: 1 for the same colour, 21 for black on white.
double ContrastRatio(const wxColour& a, const wxColour& b);

// `preferred` when it reaches `minimum` against every one of `backgrounds`; otherwise `preferred`
// mixed towards black or white (whichever the backgrounds stand further from), by the smallest
// step that reaches it.
wxColour ReadableColour(const wxColour& preferred, std::initializer_list<wxColour> backgrounds, double minimum);

// For a text control with a background of its own (the log's wheat): a text colour that reads on
// it, the theme's own where that does; chosen again whenever the theme changes.
void KeepTextReadable(wxTextCtrl& control);

// For a link: the theme's link colour where it reads on the page, else one made from it that
// does; chosen again whenever the theme changes.
void KeepLinkReadable(wxHyperlinkCtrlBase& link);

// Lays the main window out for the desktop: gives its one-line text fields, and those of every
// dialog the program shows, the height their text needs (the toolkit's own measure falls short
// with a font scale or a high DPI), then calls `relayout`; and does that again whenever the
// system's font or its DPI changes while the window is open.
void FollowDesktop(wxTopLevelWindow& window, std::function<void()> relayout);

// While one lives, the theme does not animate the window's changes of look: its controls greyed
// and back for a run, and the window's look when a box takes the keyboard from it and gives it
// back. Those transitions were most of the program's own time per operation (GTK draws every frame
// of them on the CPU). The desktop's setting is back a moment after the last one ends, once the
// window has the keyboard again; nothing changes on systems without such transitions.
class StillTransitions {
public:
    StillTransitions();
    ~StillTransitions();
    StillTransitions(const StillTransitions&) = delete;
    StillTransitions& operator=(const StillTransitions&) = delete;
};

} // namespace appearance
