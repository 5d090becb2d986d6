/*
 * Cuts the executable's path at its last separator, e.g. /opt/app/run to /opt/app, kept once in a
 * static.
 */
#include "pages/program_folder.h"

#include <wx/stdpaths.h>

wxString FolderPartOf(const wxString& executablePath)
{
    return executablePath.BeforeLast(wxFILE_SEP_PATH);
}

const wxFileName& ProgramFolder()
{
    static const wxFileName folder(FolderPartOf(wxStandardPaths::Get().GetExecutablePath()));
    return folder;
}
