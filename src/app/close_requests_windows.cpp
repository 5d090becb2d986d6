#include "app/close_requests_platform.h"

#include "pages/translator_run.h"
#include "translator/extracted_translator.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <windows.h>

#include <cwchar>

namespace {

// How long a run in progress may go on at the end of the session before it is ended. Windows
// waits about five seconds for a program before it offers to end it.
constexpr int kRunGraceMs = 2000;

void OnEndSession(wxCloseEvent& event)
{
    // Windows ends the process soon after this message, and the toolkit's own handler (let run
    // below) destroys the windows and exits: nothing deferred would ever happen, so the run and
    // the translator end here.
    EndTranslatorRun(kRunGraceMs);
    RemoveExtractedTranslator();
    event.Skip();
}

BOOL CALLBACK CancelDialog(HWND window, LPARAM)
{
    // "#32770" is the class of every dialog the system draws: message boxes, task dialogs and the
    // file dialogs. Cancel is what Esc sends; a box with only OK takes it as OK.
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) > 0 && wcscmp(name, L"#32770") == 0 && IsWindowEnabled(window))
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

} // namespace

void ListenForRequestsToQuit(wxApp& app)
{
    app.Bind(wxEVT_END_SESSION, OnEndSession);
}

bool DrawnBySystem(const wxDialog& dialog)
{
    return dynamic_cast<const wxMessageDialog*>(&dialog) != nullptr ||
           dynamic_cast<const wxFileDialog*>(&dialog) != nullptr;
}

void EndSystemDialogs()
{
    EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}
