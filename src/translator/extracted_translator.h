#pragma once
#include <wx/stream.h>
#include <wx/string.h>

// The name the translator is written under, the same on every platform.
inline constexpr char kTranslatorFileName[] = "petran.exe";

// Writes the translator image into a new private folder inside `temporaryFolder` (the file with
// mode 0700, never through a link) and points TranslatorPath() at it. False when the folder or
// the file can't be made or the copy falls short; a partly written file stays until
// RemoveExtractedTranslator.
bool ExtractTranslatorTo(const wxString& temporaryFolder, wxInputStream& image);

// Removes the file at TranslatorPath(), if there is one, and the private folder this run made.
void RemoveExtractedTranslator();
