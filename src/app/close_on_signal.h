#pragma once
#include <wx/app.h>

// Makes SIGTERM, SIGINT and SIGHUP close the main window the normal way, so that a program
// stopped from outside still removes the translator it extracted. Any modal dialog open at that
// moment is ended first.
void CloseOnTerminationSignals(wxApp& app);

// Whether a modal dialog of this program is being shown.
bool ModalDialogOpen();

// Ends every modal dialog being shown as if it had been cancelled. Their ShowModal returns once
// control is back in the loop that showed them.
void EndModalDialogs();
