#include "file_dialog_look.h"

#include <wx/tokenzr.h>

#include <windows.h>

#include <shlwapi.h>

namespace comdecom {

wxString ShownFilterName(wxFileDialog* dialog)
{
    // The common dialog is made only when it is shown; the filter's name is what it is given.
    return dialog->GetWildcard().BeforeFirst('|');
}

bool PatternLists(const wxString& wildcard, const wxString& name)
{
    // The dialog matches each pattern as PathMatchSpec does: without regard to case.
    wxStringTokenizer patterns(wildcard.AfterFirst('|'), ";");
    while (patterns.HasMoreTokens())
        if (PathMatchSpecW(name.wc_str(), patterns.GetNextToken().wc_str()))
            return true;
    return false;
}

} // namespace comdecom
