#pragma once
// The page as the system's side sees it: files dropped the way the system delivers them, and the
// open-file dialog as the system's own dialog shows it. GTK (system_side_gtk.cpp) or Windows
// (system_side_windows.cpp).
#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/string.h>

namespace comdecom {

// Drops `names` onto `field` as the system delivers a drop: through the drop target GTK gave the
// field, or as the WM_DROPFILES message Windows sends. False when the field takes no drops.
bool DropFiles(wxWindow* field, const wxArrayString& names);

// Whether the system hands `window` the files dropped on it.
bool TakesDrops(wxWindow* window);

// The name of the filter the dialog offers, as the user reads it.
wxString ShownFilterName(wxFileDialog* dialog);

// Whether the dialog's pattern lets it list `name`, matched the way the system's dialog matches.
bool PatternLists(const wxString& wildcard, const wxString& name);

} // namespace comdecom
