#pragma once
#include <wx/filename.h>

// The program-wide translator path: where the embedded translator is written at start-up, what
// every run of the processing page executes, and what the close of the main window removes.
// It is made once, before the main window is built, and does not change afterwards.
wxFileName& TranslatorPath();
