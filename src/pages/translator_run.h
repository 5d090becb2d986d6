#pragma once
// One synchronous run of the translator, started from an argument vector (never a command string
// that would be split again), with both output streams captured as lines.
#include <wx/arrstr.h>

#include <vector>

struct TranslatorRun {
    bool started = false; // false: the program could not be started at all
    wxArrayString output; // standard output, one element per line
    wxArrayString errors; // standard error, one element per line, line ends removed
};

// Runs `arguments` (arguments[0] is the program) and waits for it to end. Meanwhile the busy cursor
// shows and what the windows hold is disabled, but not the windows themselves: a window the
// toolkit disables for a synchronous run can't take the close box's request (Windows drops it).
TranslatorRun RunTranslator(const std::vector<wxString>& arguments);

// Ends the run in progress, if any, from an event handled during its wait: lets the translator go
// on for up to `graceMs` milliseconds, then kills it. Returns once the process is gone (or after two
// more seconds, if even killing it does not end it). The run's wait itself returns only when
// control is back in it.
void EndTranslatorRun(int graceMs);

// Whether a run is in progress (its wait lets the toolkit dispatch events, a close request
// among them, which must not destroy the windows the run reports to).
bool TranslatorRunInProgress();
