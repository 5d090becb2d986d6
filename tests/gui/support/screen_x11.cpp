/*
 * Reads back what the X server and the window manager show for the tests' windows, over an Xlib
 * connection of the tests' own that is opened once and kept. Describe turns one X window id into
 * its client rectangle in root coordinates, a frame rectangle widened by _NET_FRAME_EXTENTS, its
 * title and whether it is viewable. WindowsOf walks the whole window tree from the root and keeps
 * the viewable windows whose _NET_WM_PID matches, and optionally whose title matches. WindowId
 * links a wx window to its X id through GTK and GDK functions found at run time. Several queries
 * call XSync first, so that this connection's earlier requests have been handled by the server
 * before anything is read.
 */
#include "screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

namespace screen {
namespace {

// One connection of the tests' own, beside the toolkit's.
Display* Connection()
{
    // Opened on the first call from the DISPLAY environment variable and kept for the life of the
    // process. It is null when no display can be opened, and several public functions return early
    // in that case.
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

// Returns the items of a 32-bit property of the requested type. The result is empty when the
// property is absent, has another type or is not 32-bit. At most 1024 items are read, and any
// remainder reported in `after` is ignored.
std::vector<unsigned long> CardinalProperty(Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    Display* display = Connection();
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib hands format-32 data back as an array of C long, one per item, even where long
            // is wider than 32 bits, so it is read as unsigned long.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

std::string WmName(Window window)
{
    XTextProperty property{};
    if (!XGetWMName(Connection(), window, &property) || property.value == nullptr)
        return "";
    std::string name;
    char** list = nullptr;
    int count = 0;
    // Converts the text property through the current locale. If that fails or yields no strings,
    // the raw bytes are used as they are.
    if (Xutf8TextPropertyToTextList(Connection(), &property, &list, &count) == Success && count > 0)
        name = list[0];
    else
        name.assign(reinterpret_cast<const char*>(property.value), property.nitems);
    // The list is freed whether or not the conversion was used; the property value is freed
    // separately.
    if (list)
        XFreeStringList(list);
    XFree(property.value);
    return name;
}

// Depth-first walk over every window below `window`, so windows reparented into window manager
// frames are still reached.
void Collect(Window window, pid_t pid, const std::string* title, std::vector<ShownWindow>& found)
{
    const std::vector<unsigned long> owner = CardinalProperty(window, "_NET_WM_PID", XA_CARDINAL);
    // A null title accepts any title. Only the first item of _NET_WM_PID is compared.
    if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid && (!title || WmName(window) == *title)) {
        // Describe yields nothing for a window that has gone in the meantime, and unmapped windows
        // are skipped.
        if (auto shown = Describe(window); shown && shown->viewable)
            found.push_back(*shown);
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(Connection(), window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            Collect(children[i], pid, title, found);
        if (children)
            XFree(children);
    }
}

} // namespace

unsigned long WindowId(wxWindow* window)
{
    // The toolkit's GTK handle, taken to its X window through GDK, which the program has loaded.
    using WidgetWindow = void* (*)(void*);
    using Xid = unsigned long (*)(void*);
    // Looked up once in the symbols already loaded into the process. When GTK or GDK is not
    // loaded, either pointer is null and 0 is returned.
    static const auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto xid = reinterpret_cast<Xid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!widgetWindow || !xid || !window->GetHandle())
        return 0;
    void* gdkWindow = widgetWindow(window->GetHandle());
    return gdkWindow ? xid(gdkWindow) : 0;
}

std::optional<ShownWindow> Describe(unsigned long id)
{
    Display* display = Connection();
    if (!display || id == 0)
        return std::nullopt;
    // Makes sure that everything earlier sent on this connection has been processed before the
    // attributes are read.
    XSync(display, False);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, id, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes' x and y are relative to the parent, which may be a window manager frame, so
    // the window's origin is translated to root coordinates instead.
    XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    ShownWindow shown;
    shown.id = id;
    shown.client = wxRect(x, y, attributes.width, attributes.height);
    shown.frame = shown.client;
    const std::vector<unsigned long> extents = CardinalProperty(id, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // The extents come in the order left, right, top, bottom. For example, a 400x300 client at
    // (100,50) with extents 2,2,20,2 gives a frame at (98,30) of size 404x322.
    if (extents.size() == 4) {
        const int left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
        const int top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
        shown.frame = wxRect(x - left, y - top, attributes.width + left + right, attributes.height + top + bottom);
    }
    shown.title = WmName(id);
    // IsViewable requires the window and all its ancestors to be mapped.
    shown.viewable = attributes.map_state == IsViewable;
    return shown;
}

std::vector<ShownWindow> WindowsOf(pid_t pid, const std::string& title)
{
    std::vector<ShownWindow> found;
    if (Display* display = Connection()) {
        XSync(display, False);
        Collect(DefaultRootWindow(display), pid, &title, found);
    }
    return found;
}

std::vector<ShownWindow> WindowsOf(pid_t pid)
{
    std::vector<ShownWindow> found;
    if (Display* display = Connection()) {
        XSync(display, False);
        Collect(DefaultRootWindow(display), pid, nullptr, found);
    }
    return found;
}

bool WindowManagerRunning()
{
    Display* display = Connection();
    // The window manager counts as running when the root window has this property as a WINDOW
    // value.
    return display && !CardinalProperty(DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

wxSize ScreenSize()
{
    Display* display = Connection();
    if (!display)
        return {};
    // Size in pixels of the default screen.
    return {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

SizeHints NormalHints(unsigned long id)
{
    SizeHints hints;
    XSizeHints raw{};
    long supplied = 0;
    // Each limit stays at -1 unless its flag says the window set it.
    if (XGetWMNormalHints(Connection(), id, &raw, &supplied)) {
        if (raw.flags & PMinSize)
            hints.min = wxSize(raw.min_width, raw.min_height);
        if (raw.flags & PMaxSize)
            hints.max = wxSize(raw.max_width, raw.max_height);
    }
    return hints;
}

std::vector<std::string> AllowedActions(unsigned long id)
{
    std::vector<std::string> names;
    // Each atom is turned back into its name. Each name returned by Xlib is freed after it is
    // copied.
    for (const unsigned long atom : CardinalProperty(id, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
        if (char* name = XGetAtomName(Connection(), atom)) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

wxImage Capture(const wxRect& area)
{
    Display* display = Connection();
    if (!display || area.IsEmpty())
        return {};
    XSync(display, False);
    // Reads from the root window, so the image holds whatever is on screen in that area, including
    // other windows that cover it.
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                               static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (!pixels)
        return {};
    // Shifts the mask down to its lowest set bit and scales the channel to 0..255. For example,
    // with a red mask of 0xF800, the shift is 11 and the mask becomes 0x1F. A value of 16 then
    // gives 16*255/31 = 131. A zero mask gives 0.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    // The image is not cleared, since every pixel is set below.
    wxImage image(area.width, area.height, false);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            // Each pixel is read in turn, which works for any visual, since the masks from the
            // image decide the channels.
            const unsigned long pixel = XGetPixel(pixels, x, y);
            image.SetRGB(x, y, channel(pixel, pixels->red_mask), channel(pixel, pixels->green_mask),
                         channel(pixel, pixels->blue_mask));
        }
    XDestroyImage(pixels);
    return image;
}

} // namespace screen
