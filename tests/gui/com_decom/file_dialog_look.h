#pragma once
// What the open-file dialog shows, as the system's own dialog shows it: GTK's chooser
// (file_dialog_gtk.cpp) or Windows' common dialog (file_dialog_windows.cpp).
#include <wx/filedlg.h>
#include <wx/string.h>

namespace comdecom {

// The name of the filter the dialog offers, as the user reads it.
wxString ShownFilterName(wxFileDialog* dialog);

// Whether the dialog's pattern lets it list `name`, matched the way the system's dialog matches.
bool PatternLists(const wxString& wildcard, const wxString& name);

} // namespace comdecom
