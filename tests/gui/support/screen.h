#pragma once
// What the screen really shows, read from the system rather than from the toolkit: window places
// and sizes in screen coordinates, the frame drawn around a window, titles, size limits and the
// actions allowed on the window. On X11 (screen_x11.cpp) that is what the X server and the window
// manager say, read the way xwininfo and xprop read it; on Windows (screen_windows.cpp) what
// Win32 says of the window and its styles.
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace screen {

struct ShownWindow {
    unsigned long id = 0;
    wxRect client;     // the window's own area, in root (screen) coordinates
    wxRect frame;      // with the window manager's decorations (_NET_FRAME_EXTENTS), the system's on Windows
    std::string title; // WM_NAME, the window text on Windows
    bool viewable = false;
};

// The X window (or the HWND) of a top-level wx window, or 0 before it is realised.
unsigned long WindowId(wxWindow* window);

std::optional<ShownWindow> Describe(unsigned long id);

// The viewable top-level windows of process `pid` (by _NET_WM_PID, or the window's process on
// Windows) whose title is `title`.
std::vector<ShownWindow> WindowsOf(pid_t pid, const std::string& title);
// All of them, whatever their titles.
std::vector<ShownWindow> WindowsOf(pid_t pid);

// Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK on the root window).
// Always on Windows, where the system draws the frames.
bool WindowManagerRunning();

// The area windows are centred in: the screen, less the task bar on Windows.
wxSize ScreenSize();

// WM_NORMAL_HINTS, or on Windows WM_GETMINMAXINFO less the frame: the smallest and largest client
// size the window accepts (-1 when not set).
struct SizeHints {
    wxSize min{-1, -1}, max{-1, -1};
};
SizeHints NormalHints(unsigned long id);

// The names of the atoms in _NET_WM_ALLOWED_ACTIONS, as the window manager set them. On Windows
// the same names for what the window's styles allow (a sizing border, the maximise and minimise
// boxes, the system menu's close).
std::vector<std::string> AllowedActions(unsigned long id);

// The pixels the screen shows in `area` (screen coordinates), as the user sees them: read from
// the X server's root window, or on Windows from the screen.
wxImage Capture(const wxRect& area);

} // namespace screen
