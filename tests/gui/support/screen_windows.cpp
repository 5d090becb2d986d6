/*
 * Answers the screen queries from Win32 itself. A window id is the HWND held as an integer, and
 * every function turns it back into a handle. WindowsOf goes through every top-level window with
 * EnumWindows and keeps the viewable ones of the process. NormalHints asks the window for its own
 * limits and removes the frame from them.
 */
#include "screen.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace screen {
namespace {

HWND Handle(unsigned long id)
{
    // Turns the integer id back into the handle it came from in WindowId.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
}

std::string Title(HWND window)
{
    wchar_t text[512] = {};
    // Titles longer than 511 characters are cut short; the buffer is always terminated.
    GetWindowTextW(window, text, 512);
    return wxString(text).utf8_string();
}

// The window's size less its client area's: what the system draws around it.
wxSize Decorations(HWND window)
{
    RECT outer{}, inner{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    // For example, an outer size of 816×639 around an 800×600 client area gives 16×39.
    return {(outer.right - outer.left) - (inner.right - inner.left), (outer.bottom - outer.top) - (inner.bottom - inner.top)};
}

struct Search {
    DWORD pid;
    // std::nullopt means any title; an empty string matches only windows with no title.
    std::optional<std::string> title; // any title when empty
    std::vector<ShownWindow> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.pid && (!search.title || Title(window) == *search.title)) {
        if (auto shown = Describe(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)));
            shown && shown->viewable)
            search.found.push_back(*shown);
    }
    // Returning TRUE keeps EnumWindows going over all top-level windows.
    return TRUE;
}

} // namespace

unsigned long WindowId(wxWindow* window)
{
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window->GetHandle()));
}

std::optional<ShownWindow> Describe(unsigned long id)
{
    const HWND window = Handle(id);
    if (window == nullptr || !IsWindow(window))
        return std::nullopt;
    RECT outer{}, inner{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &inner);
    POINT origin{0, 0};
    // The client rectangle always starts at 0,0, so its right and bottom are the width and height;
    // the screen origin comes from ClientToScreen.
    ClientToScreen(window, &origin);
    ShownWindow shown;
    shown.id = id;
    shown.client = wxRect(origin.x, origin.y, inner.right, inner.bottom);
    shown.frame = wxRect(outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    shown.title = Title(window);
    // A minimised window counts as not viewable, even though it is visible.
    shown.viewable = IsWindowVisible(window) && !IsIconic(window);
    return shown;
}

std::vector<ShownWindow> WindowsOf(pid_t pid, const std::string& title)
{
    Search search{static_cast<DWORD>(pid), title, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<ShownWindow> WindowsOf(pid_t pid)
{
    Search search{static_cast<DWORD>(pid), std::nullopt, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool WindowManagerRunning()
{
    // On Windows, the system always draws the frames.
    return true;
}

wxSize ScreenSize()
{
    RECT work{};
    // The work area excludes the task bar.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {work.right - work.left, work.bottom - work.top};
}

SizeHints NormalHints(unsigned long id)
{
    const HWND window = Handle(id);
    // The limits the window gives when the system asks before a resize, as frame sizes.
    MINMAXINFO limits{};
    // The structure is filled first with the system's own limits, as the default handling would
    // be. The window's WM_GETMINMAXINFO handler then narrows whatever it sets.
    limits.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    limits.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const wxSize decorations = Decorations(window);
    SizeHints hints;
    // Track sizes include the frame. For example, a minimum of 136×139 with 16×39 of decorations
    // gives a client minimum of 120×100.
    hints.min = wxSize(limits.ptMinTrackSize.x, limits.ptMinTrackSize.y) - decorations;
    hints.max = wxSize(limits.ptMaxTrackSize.x, limits.ptMaxTrackSize.y) - decorations;
    return hints;
}

std::vector<std::string> AllowedActions(unsigned long id)
{
    const LONG_PTR style = GetWindowLongPtrW(Handle(id), GWL_STYLE);
    // Moving is always listed; the other names follow only from the style bits.
    std::vector<std::string> names{"_NET_WM_ACTION_MOVE"};
    if (style & WS_THICKFRAME)
        names.emplace_back("_NET_WM_ACTION_RESIZE");
    if (style & WS_MAXIMIZEBOX) {
        names.emplace_back("_NET_WM_ACTION_MAXIMIZE_HORZ");
        names.emplace_back("_NET_WM_ACTION_MAXIMIZE_VERT");
    }
    if (style & WS_MINIMIZEBOX)
        names.emplace_back("_NET_WM_ACTION_MINIMIZE");
    if (style & WS_SYSMENU)
        names.emplace_back("_NET_WM_ACTION_CLOSE");
    return names;
}

wxImage Capture(const wxRect& area)
{
    // An empty area gives an invalid image, without any attempt to read the screen.
    if (area.IsEmpty())
        return {};
    wxBitmap pixels(area.GetSize(), 24);
    wxMemoryDC copy(pixels);
    wxScreenDC screenDc;
    copy.Blit(0, 0, area.width, area.height, &screenDc, area.x, area.y);
    // The bitmap is taken out of the memory DC before it is converted, because a bitmap still
    // selected into a DC cannot be read reliably.
    copy.SelectObject(wxNullBitmap);
    return pixels.ConvertToImage();
}

} // namespace screen
