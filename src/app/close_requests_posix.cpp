#include "app/close_requests_platform.h"

#include <wx/evtloop.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <csignal>

namespace {

// The window manager's close (the close box, Alt+F4, wmctrl -c) and a destroy of the main window
// by another X client, taken before GTK sees them. GTK drops a close to a window while another
// one holds a modal grab (any box or dialog of ours), the toolkit drops it while the window is
// disabled, and a destroy from outside would make GTK destroy the window's widgets under the
// toolkit's feet. Both are carried out as a signal is: dialogs ended, the run finished first.
void TakeMainWindowEvent(GdkEvent* event, gpointer)
{
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_DELETE || type == GDK_DESTROY) {
        wxWindow* const top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        GdkWindow* const window = top ? gtk_widget_get_window(top->GetHandle()) : nullptr;
        if (window != nullptr && gdk_event_get_window(event) == window) {
            CloseTopWindow();
            return;
        }
    }
    gtk_main_do_event(event);
}

void TakeMainWindowEvents()
{
    gdk_event_handler_set(TakeMainWindowEvent, nullptr, nullptr);
}

} // namespace

void ListenForRequestsToQuit(wxApp& app)
{
    // The toolkit runs the handler on the main loop, not in the signal itself.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        app.SetSignalHandler(signal, [](int) { CloseTopWindow(); });

    TakeMainWindowEvents();
    // GDK ends the program on an X error that nothing expected. After another client destroyed the
    // main window, the toolkit goes on drawing in it (and in what it made from it) until it learns
    // of the destroy, and every such request fails: the program would end there, leaving its
    // translator behind. So X errors are let go for the whole life of the program, by an error
    // trap that is never taken off; GDK's own traps inside it work as before.
    if (GdkDisplay* const display = gdk_display_get_default(); display != nullptr && GDK_IS_X11_DISPLAY(display))
        gdk_x11_display_error_trap_push(display);
    // A yield of the toolkit puts GTK's own handler back when it ends; taken again once idle.
    app.Bind(wxEVT_IDLE, [](wxIdleEvent& event) {
        event.Skip();
        const wxEventLoopBase* const loop = wxEventLoopBase::GetActive();
        if (loop == nullptr || !loop->IsYielding())
            TakeMainWindowEvents();
    });
}

bool DrawnBySystem(const wxDialog&)
{
    return false; // GTK's dialogs, the file chooser too, run in the toolkit's modal loop
}

void EndSystemDialogs() {}
