#pragma once
// Bringing a place of a multi-line text control into view: one of log_scroll_posix.cpp and
// log_scroll_windows.cpp is built.
#include <wx/textctrl.h>

// Scrolls `text` as little as it takes for the line holding `position` to be shown; a line in
// view already stays where it is.
void ScrollIntoView(wxTextCtrl& text, long position);
