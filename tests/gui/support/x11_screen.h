#pragma once
// What the X server and the window manager really show, read the way xwininfo and xprop read it:
// window places and sizes in root coordinates, the frame the window manager draws around a window,
// titles, size hints and the actions the window manager allows.
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace screen {

struct ShownWindow {
    unsigned long id = 0;
    wxRect client;     // the window's own area, in root coordinates
    wxRect frame;      // with the window manager's decorations (_NET_FRAME_EXTENTS)
    std::string title; // WM_NAME
    bool viewable = false;
};

// The X window of a top-level wx window, or 0 before it is realised.
unsigned long WindowId(wxWindow* window);

std::optional<ShownWindow> Describe(unsigned long id);

// The viewable top-level windows of process `pid` (by _NET_WM_PID) whose WM_NAME is `title`.
std::vector<ShownWindow> WindowsOf(pid_t pid, const std::string& title);

// Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK on the root window).
bool WindowManagerRunning();

wxSize ScreenSize();

// WM_NORMAL_HINTS: the smallest and largest size the window accepts (-1 when not set).
struct SizeHints {
    wxSize min{-1, -1}, max{-1, -1};
};
SizeHints NormalHints(unsigned long id);

// The names of the atoms in _NET_WM_ALLOWED_ACTIONS, as the window manager set them.
std::vector<std::string> AllowedActions(unsigned long id);

} // namespace screen
