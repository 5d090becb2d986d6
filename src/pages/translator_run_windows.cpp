#include "pages/translator_run_platform.h"

#include "petran/windows_command_line.h"

#include <wx/utils.h>

long ExecuteAndWait(const std::vector<wxString>& arguments, wxProcess& process)
{
    // The toolkit's own argument-vector form escapes quotes but not the backslashes in front of
    // them, nor a backslash that ends a quoted argument ("C:\dir\" would swallow what follows), so
    // the command line is made here and handed over whole.
    std::vector<std::wstring> wide;
    for (const wxString& argument : arguments)
        wide.push_back(argument.ToStdWstring());
    return wxExecute(wxString(petran::windowsCommandLine(wide)), wxEXEC_SYNC | wxEXEC_NODISABLE, &process);
}
