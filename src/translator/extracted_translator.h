#pragma once
// The extracted translator's one home. The desktop program carries the translator inside itself
// and writes it out at start into a private folder of this run; this unit keeps where that is
// (the temporary folder, or a per-user folder when the temporary folder's file system does not
// let programs run), the path that every run executes, and the lock that marks the folder as in
// use, and removes them at close.
#include "translator/private_folder.h"

#include <wx/filename.h>
#include <wx/stream.h>
#include <wx/string.h>

// The folder in which each run makes its private folder: the temporary folder the user set, as
// given (TemporaryPlace), looked up once, on first use; empty when that setting can't be used at
// all, and then every extraction fails and says why. Tests assign it to work in a folder of their
// own.
wxString& TemporaryFolder();

// The translator path: where the translator was written, what every run of the processing page
// executes, and what the close removes. Empty until an extraction succeeds; it changes only when
// the translator is extracted again. Tests point it at a translator of their own.
wxFileName& TranslatorPath();

// Writes the translator image into a new private folder (the file with mode 0700, never through a
// link) and points TranslatorPath() at it; a translator extracted before is removed first. When
// the temporary folder is on a file system mounted noexec, the folder is made in
// $XDG_RUNTIME_DIR instead, or else in this program's folder in the user's cache folder. False,
// with `reason` saying why for each place tried (one line each), when no place works; nothing
// that was made is left behind then.
bool ExtractTranslatorImage(wxInputStream& image, wxString& reason);

// Removes the file at TranslatorPath(), if there is one, and the private folder with its lock.
void RemoveExtractedTranslator();

// Clears, in every place an extraction may use, the private folders that ended runs left behind.
void RemoveStaleTranslatorFolders();
