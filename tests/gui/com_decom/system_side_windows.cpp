#include "system_side.h"

#include <wx/tokenzr.h>

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

namespace comdecom {

bool TakesDrops(wxWindow* window)
{
    // Only a window that asked for drops (DragAcceptFiles) gets them from the shell.
    return (GetWindowLongPtrW(window->GetHWND(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

bool DropFiles(wxWindow* field, const wxArrayString& names)
{
    // The shell's drop: a DROPFILES header, then each name ended by a 0, then one more 0. The
    // window that gets it frees it (DragFinish).
    std::size_t characters = 1;
    for (const wxString& name : names)
        characters += name.length() + 1;
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(drop + 1);
    for (const wxString& name : names) {
        std::memcpy(text, name.wc_str(), name.length() * sizeof(wchar_t));
        text += name.length() + 1;
    }
    GlobalUnlock(memory);
    if (!TakesDrops(field)) {
        GlobalFree(memory);
        return false;
    }
    SendMessageW(field->GetHWND(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    return true;
}

wxString ShownFilterName(wxFileDialog* dialog)
{
    // The common dialog is made only when it is shown; the filter's name is what it is given.
    return dialog->GetWildcard().BeforeFirst('|');
}

bool PatternLists(const wxString& wildcard, const wxString& name, std::size_t filter)
{
    // The dialog matches each pattern as PathMatchSpec does: without regard to case.
    wxStringTokenizer patterns(FilterPatterns(wildcard, filter), ";");
    while (patterns.HasMoreTokens())
        if (PathMatchSpecW(name.wc_str(), patterns.GetNextToken().wc_str()))
            return true;
    return false;
}

} // namespace comdecom
