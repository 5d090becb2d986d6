#pragma once
// How a run is started on this system: one of translator_run_posix.cpp and
// translator_run_windows.cpp is built.
#include <wx/process.h>
#include <wx/string.h>

#include <vector>

// Starts `arguments` (arguments[0] is the program) with `process` and waits for it as wxExecute's
// synchronous runs do, but leaves the windows enabled (the caller disables what takes input);
// what wxExecute returns.
long ExecuteAndWait(const std::vector<wxString>& arguments, wxProcess& process);
