#include "app/close_on_signal.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <csignal>

namespace {

// Runs on the main loop (the toolkit defers it from the signal itself).
void CloseTopWindow(int)
{
    EndModalDialogs();
    // Once the dialogs' loops have returned: a window must not go while a dialog it parents is
    // still on the stack of a loop.
    wxTheApp->CallAfter([] {
        if (wxWindow* top = wxTheApp->GetTopWindow())
            top->Close(true);
        else
            wxTheApp->ExitMainLoop();
    });
    // Without a wake-up the loop would only notice at the next X event.
    wxWakeUpIdle();
}

} // namespace

void CloseOnTerminationSignals(wxApp& app)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        app.SetSignalHandler(signal, CloseTopWindow);
}

bool ModalDialogOpen()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            return true;
    return false;
}

void EndModalDialogs()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
}
