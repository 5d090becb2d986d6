#pragma once
#include <wx/iconbndl.h>

// The icon "ikona" that the program carries, at every size it was drawn in; empty if missing.
wxIconBundle ProgramIcons();
