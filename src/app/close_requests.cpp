#include "app/close_requests.h"

#include "app/close_requests_platform.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

namespace {

// Every modal dialog being shown. Not all of them are listed among the top-level windows (GTK's
// file chooser is not), and the ones the system draws (on Windows) are never modal in the
// toolkit's sense, so they are taken from the toolkit's modal-dialog hook.
class ModalDialogs : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open;

protected:
    int Enter(wxDialog* dialog) override
    {
        // Some dialogs enter twice (their ShowModal calls their base's), and one that another hook
        // answers never exits: it is forgotten when it goes.
        if (std::find(open.begin(), open.end(), dialog) == open.end()) {
            open.push_back(dialog);
            dialog->Bind(wxEVT_DESTROY, [this, dialog](wxWindowDestroyEvent& event) {
                event.Skip();
                if (event.GetEventObject() == dialog)
                    Forget(dialog);
            });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (!dialog->IsModal())
            Forget(dialog);
    }

private:
    void Forget(wxDialog* dialog) { open.erase(std::remove(open.begin(), open.end(), dialog), open.end()); }
};

ModalDialogs& Dialogs()
{
    static ModalDialogs dialogs;
    return dialogs;
}

} // namespace

void CloseTopWindow()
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
    // Without a wake-up the loop would only notice at the next event of the display.
    wxWakeUpIdle();
}

void CloseOnRequestsFromOutside(wxApp& app)
{
    Dialogs().Register();
    ListenForRequestsToQuit(app);
}

bool ModalDialogOpen()
{
    // A dialog the system draws is in the list from its start to its end, never modal to the
    // toolkit; one of the toolkit's counts while it is modal.
    const std::vector<wxDialog*>& open = Dialogs().open;
    return std::any_of(open.begin(), open.end(),
                       [](wxDialog* dialog) { return dialog->IsModal() || DrawnBySystem(*dialog); });
}

void EndModalDialogs()
{
    for (wxDialog* dialog : std::vector<wxDialog*>(Dialogs().open))
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    EndSystemDialogs();
}
