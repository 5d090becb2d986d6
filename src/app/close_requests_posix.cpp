#include "app/close_requests_platform.h"

#include <csignal>

void ListenForRequestsToQuit(wxApp& app)
{
    // The toolkit runs the handler on the main loop, not in the signal itself.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        app.SetSignalHandler(signal, [](int) { CloseTopWindow(); });
}

bool DrawnBySystem(const wxDialog&)
{
    return false; // GTK's dialogs, the file chooser too, run in the toolkit's modal loop
}

void EndSystemDialogs() {}
