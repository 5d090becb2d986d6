#pragma once
// The Wayland session as the compositor (sway) sees and drives it: the windows it shows, read from
// its tree (swaymsg), a screenshot of the screen (grim), keys typed on its virtual keyboard (wtype)
// and the close a user asks for with the window's close box (sway's kill). Every reading comes
// from the compositor, none from the toolkit.
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace compositor {

struct View {
    long id = 0;   // the compositor's id of the window
    pid_t pid = 0; // the client's process
    std::string title, appId;
    bool floating = false, focused = false, visible = false;
    wxRect frame;   // on the screen, with the compositor's border (its title bar is above)
    wxRect content; // the window's own area, on the screen
};

// The windows of process `pid`, in the compositor's order.
std::vector<View> ViewsOf(pid_t pid);

// Waits (letting this process's toolkit handle its events) until process `pid` shows a visible
// window titled `title`, for up to `seconds`; an empty `title` takes any window of it.
std::optional<View> WaitForView(pid_t pid, const std::string& title, int seconds = 20);

// Types `text`, or presses the named keys (XKB names such as "Return"), on the focused window.
void Type(const std::string& text);
void PressKey(const std::string& key);

// Asks the window to close, as its close box does.
void Close(const View& view);

// What the screen shows inside `area`.
wxImage Screenshot(const wxRect& area);

// Runs `command` through the shell; returns what it printed, or throws when it fails.
std::string Run(const std::string& command);

} // namespace compositor
