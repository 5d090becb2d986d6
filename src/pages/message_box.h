#pragma once
#include <wx/string.h>

// A modal message box without a parent, answered with OK. Unlike wxMessageBox on GTK, its title
// bar always shows `caption` (GTK drops a caption equal to the toolkit's default "Message"), it
// shows the icon the style asks for (the information icon when it names none), and it runs in the
// toolkit's own modal loop, so EndModal can close it when the program is asked to quit. A screen
// reader sees it as an alert.
void ShowMessageBox(const wxString& message, const wxString& caption, long style);
