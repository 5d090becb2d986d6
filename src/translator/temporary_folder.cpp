/*
 * Keeps one temporary folder path, read on first call and assignable.
 */
#include "translator/temporary_folder.h"

#include <wx/stdpaths.h>

wxString& TemporaryFolder()
{
    static wxString folder = wxStandardPaths::Get().GetTempDir();
    return folder;
}
