#include "app/close_requests.h"
#include "app/close_requests_platform.h"

#include <wx/evtloop.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <csignal>

namespace {

GdkWindow* MainGdkWindow()
{
    wxWindow* const top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return top ? gtk_widget_get_window(top->GetHandle()) : nullptr;
}

// The window manager's close (the close box, Alt+F4, wmctrl -c), taken before GTK sees it. GTK
// drops a close to a window while another one holds a modal grab (any box or dialog of ours), and
// the toolkit drops it while the window is disabled. A close of the main window, and one of any
// window while a box or dialog is open (Alt+F4 goes to whichever window the window manager holds
// focused, the box or the main window), is carried out as a signal is: dialogs ended, the run
// finished first.
void TakeCloseEvent(GdkEvent* event, gpointer)
{
    if (gdk_event_get_event_type(event) == GDK_DELETE) {
        GdkWindow* const main = MainGdkWindow();
        if ((main != nullptr && gdk_event_get_window(event) == main) || ModalDialogOpen()) {
            CloseTopWindow();
            return;
        }
    }
    gtk_main_do_event(event);
}

void TakeCloseEvents()
{
    gdk_event_handler_set(TakeCloseEvent, nullptr, nullptr);
}

// Another X client destroyed the main window (or a window inside it). GDK would learn of it
// first: it takes the window and its frame clock away under GTK and warns, and GTK warns again
// at every step of the close that follows. So the news is kept from GDK, which goes on treating
// the window as its own until the close destroys it; its requests to the window fail quietly
// under the error trap set below. A window that GDK destroyed itself is already marked so when
// its notice comes, and passes.
GdkFilterReturn TakeDestroyFromOutside(GdkXEvent* native, GdkEvent*, gpointer)
{
    const auto* const xevent = static_cast<const XEvent*>(native);
    if (xevent->type != DestroyNotify)
        return GDK_FILTER_CONTINUE;
    GdkWindow* const main = MainGdkWindow();
    if (main == nullptr)
        return GDK_FILTER_CONTINUE;
    GdkWindow* const window =
        gdk_x11_window_lookup_for_display(gdk_window_get_display(main), xevent->xdestroywindow.window);
    if (window == nullptr || gdk_window_is_destroyed(window) || gdk_window_get_toplevel(window) != main)
        return GDK_FILTER_CONTINUE;
    if (window == main)
        CloseTopWindow();
    return GDK_FILTER_REMOVE;
}

} // namespace

void ListenForRequestsToQuit(wxApp& app)
{
    // The toolkit runs the handler on the main loop, not in the signal itself.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        app.SetSignalHandler(signal, [](int) { CloseTopWindow(); });

    TakeCloseEvents();
    // A yield of the toolkit puts GTK's own handler back when it ends; taken again once idle.
    app.Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
        event.Skip();
        const wxEventLoopBase* const loop = wxEventLoopBase::GetActive();
        if (loop == nullptr || !loop->IsYielding())
            TakeCloseEvents();
    });

    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return;
    gdk_window_add_filter(nullptr, TakeDestroyFromOutside, nullptr);
    // GDK ends the program on an X error that nothing expected, and after another client destroyed
    // the main window every request to it fails until the close has destroyed it: the program
    // would end there, leaving its translator behind. So X errors are let go for the whole life of
    // the program, by an error trap that is never taken off; GDK's own traps inside it work as
    // before.
    gdk_x11_display_error_trap_push(display);
}

bool DrawnBySystem(const wxDialog&)
{
    return false; // GTK's dialogs, the file chooser too, run in the toolkit's modal loop
}

void EndSystemDialogs() {}
