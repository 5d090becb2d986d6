#pragma once
#include <wx/string.h>

// The folder in which each run makes its private folder for the translator: the toolkit's
// temporary folder (TMPDIR, TMP, TEMP, then the system's), looked up once, on first use.
// Tests assign it to work in a folder of their own.
wxString& TemporaryFolder();
