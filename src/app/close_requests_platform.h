#pragma once
// What close_requests.cpp needs from the system: one of close_requests_posix.cpp and
// close_requests_windows.cpp is built.
#include <wx/app.h>
#include <wx/dialog.h>

// Starts listening to the system's requests to quit.
void ListenForRequestsToQuit(wxApp& app);

// Whether `dialog` is drawn by the system, which runs it in a loop of its own: the toolkit never
// calls such a dialog modal, and can't end it.
bool DrawnBySystem(const wxDialog& dialog);

// Ends the dialogs that the system draws itself (Windows' message boxes and file dialogs): the
// toolkit can't end them, they run their own loops.
void EndSystemDialogs();

// Closes the main window once the dialogs have ended, or ends the main loop when there is none.
void CloseTopWindow();
