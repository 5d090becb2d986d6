#pragma once
#include <wx/filename.h>

// The folder that holds the running executable, where the open-file dialog starts. Worked out on
// first use (the toolkit must be up by then) and never changed afterwards.
const wxFileName& ProgramFolder();

// The text in front of the last path separator of `executablePath`; empty when there is none or
// when it is the first character.
wxString FolderPartOf(const wxString& executablePath);
