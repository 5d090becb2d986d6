#include "pages/translator_run.h"

#include "pages/translator_run_platform.h"

#include <wx/process.h>
#include <wx/stream.h>
#include <wx/time.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <string>

namespace {

wxString Decode(const std::string& bytes)
{
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

// Every line of the stream, the last one kept even without a line end; "\r\n" counts as one end.
wxArrayString ReadLines(wxInputStream* stream)
{
    wxArrayString lines;
    if (!stream)
        return lines;
    stream->Reset();
    std::string bytes;
    char chunk[4096];
    for (;;) {
        stream->Read(chunk, sizeof chunk);
        const size_t count = stream->LastRead();
        if (count == 0)
            break;
        bytes.append(chunk, count);
    }
    const wxString text = Decode(bytes);
    size_t start = 0;
    while (start < text.length()) {
        size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = text.length();
        wxString line = text.substr(start, end - start);
        if (line.EndsWith("\r"))
            line.RemoveLast();
        lines.Add(line);
        start = end + 1;
    }
    return lines;
}

// For as long as it lives, everything inside the shown top-level windows is disabled. The page
// gives the focus back once its operation, boxes included, is over.
class ContentsDisabler {
public:
    ContentsDisabler()
    {
        for (wxWindow* top : wxTopLevelWindows) {
            if (!top->IsShown())
                continue;
            for (wxWindow* child : top->GetChildren())
                if (!child->IsTopLevel() && child->IsEnabled() && child->Disable())
                    m_disabled.emplace_back(child);
        }
    }
    ~ContentsDisabler()
    {
        for (wxWeakRef<wxWindow>& child : m_disabled)
            if (child)
                child->Enable();
    }
    ContentsDisabler(const ContentsDisabler&) = delete;
    ContentsDisabler& operator=(const ContentsDisabler&) = delete;

private:
    std::vector<wxWeakRef<wxWindow>> m_disabled;
};

int runsInProgress = 0;
wxProcess* runningProcess = nullptr; // the innermost run's

} // namespace

bool TranslatorRunInProgress()
{
    return runsInProgress > 0;
}

TranslatorRun RunTranslator(const std::vector<wxString>& arguments)
{
    TranslatorRun run;
    if (arguments.empty())
        return run;

    wxProcess process;
    process.Redirect();
    // -1 is what the toolkit gives when the program can't be started (also when exec fails in
    // the child); the translator never exits with 255, so -1 means nothing else here.
    ++runsInProgress;
    wxProcess* const outer = runningProcess;
    runningProcess = &process;
    long status = -1;
    {
        // Disabled first: showing the busy cursor can let queued events through, and none of
        // them may reach the page once the run has begun.
        const ContentsDisabler disabled;
        const wxBusyCursor busy;
        status = ExecuteAndWait(arguments, process);
    }
    runningProcess = outer;
    --runsInProgress;
    run.started = status != -1;
    run.output = ReadLines(process.GetInputStream());
    run.errors = ReadLines(process.GetErrorStream());
    return run;
}

void EndTranslatorRun(int graceMs)
{
    if (runningProcess == nullptr || runningProcess->GetPid() <= 0)
        return;
    // Until the run's wait has seen the end, its process can't be reaped (or on Windows its handle
    // is open), so the id can't belong to another process meanwhile.
    const int pid = static_cast<int>(runningProcess->GetPid()); // the toolkit takes ids as int
    const wxMilliClock_t end = wxGetLocalTimeMillis() + graceMs;
    while (wxProcess::Exists(pid) && wxGetLocalTimeMillis() < end)
        wxMilliSleep(20);
    if (wxProcess::Exists(pid))
        wxProcess::Kill(pid, wxSIGKILL);
    const wxMilliClock_t killed = wxGetLocalTimeMillis() + 2000;
    while (wxProcess::Exists(pid) && wxGetLocalTimeMillis() < killed)
        wxMilliSleep(20);
}
