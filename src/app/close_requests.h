#pragma once
#include <wx/app.h>

// Makes the system's requests to quit close the main window the normal way, so that a program
// stopped from outside still removes the translator it extracted: SIGTERM, SIGINT and SIGHUP on
// Linux; on Windows the end of the session (log-off, shutdown), which can't wait, so a run in
// progress is ended and the translator removed before the toolkit lets the process go. On Linux
// also the window manager's close of the main window, or of any window while a box or dialog is
// open (Alt+F4 goes to the box), and the main window's destroy by another X client, which GTK
// would drop (or act on itself) while a dialog or a run is on; on Windows the close box's WM_CLOSE
// reaches the main window's close handler, which the window stays enabled to take during a run
// (a box holds it, as Windows does). Any modal dialog open at that moment is ended first.
void CloseOnRequestsFromOutside(wxApp& app);

// Whether a modal dialog of this program is being shown.
bool ModalDialogOpen();

// Ends every modal dialog being shown as if it had been cancelled. Their ShowModal returns once
// control is back in the loop that showed them.
void EndModalDialogs();
