#pragma once
// The page as the system's side sees it: files dropped the way the system delivers them, and the
// open-file dialog as the system's own dialog shows it. GTK (system_side_gtk.cpp) or Windows
// (system_side_windows.cpp).
#include <wx/arrstr.h>
#include <wx/filedlg.h>
#include <wx/string.h>

#include <cstddef>

namespace comdecom {

// Drops `names` onto `field` as the system delivers a drop: through the drop target GTK gave the
// field, or as the WM_DROPFILES message Windows sends. False when the field takes no drops.
bool DropFiles(wxWindow* field, const wxArrayString& names);

// Whether the system hands `window` the files dropped on it.
bool TakesDrops(wxWindow* window);

// The name of the filter the dialog offers, as the user reads it.
wxString ShownFilterName(wxFileDialog* dialog);

// Whether the pattern of the dialog's filter number `filter` (from 0) lets it list `name`, matched
// the way the system's dialog matches.
bool PatternLists(const wxString& wildcard, const wxString& name, std::size_t filter = 0);

// The patterns of filter number `filter` in a wildcard "NAME|PATTERNS|NAME|PATTERNS...".
inline wxString FilterPatterns(const wxString& wildcard, std::size_t filter)
{
    const wxArrayString fields = wxSplit(wildcard, '|', '\0');
    return 2 * filter + 1 < fields.size() ? fields[2 * filter + 1] : wxString();
}

} // namespace comdecom
