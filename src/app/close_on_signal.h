#pragma once
#include <wx/app.h>

// Makes SIGTERM, SIGINT and SIGHUP close the main window the normal way, so that a program
// stopped from outside still removes the translator it extracted.
void CloseOnTerminationSignals(wxApp& app);
