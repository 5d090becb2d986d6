#include "app/close_on_signal.h"

#include <wx/window.h>

#include <csignal>

namespace {

// Runs on the main loop (the toolkit defers it from the signal itself).
void CloseTopWindow(int)
{
    if (wxWindow* top = wxTheApp->GetTopWindow())
        top->Close(true);
    else
        wxTheApp->ExitMainLoop();
    // Without a wake-up the loop would only notice at the next X event.
    wxWakeUpIdle();
}

} // namespace

void CloseOnTerminationSignals(wxApp& app)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        app.SetSignalHandler(signal, CloseTopWindow);
}
