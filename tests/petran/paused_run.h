#pragma once
// A petran run that stops itself once its new file is written and before it is put in place, so
// a test can change the file, kill the run or ask it to stop at that moment. paused_run_posix.cpp
// stops it with SIGSTOP; paused_run_windows.cpp, where nothing can stop a process from outside,
// lets it wait for a byte on its standard input.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "test_support.h"

namespace petran::test {

// A way a user asks a run to stop: a signal (SIGINT, SIGTERM, SIGHUP), or on Windows a console
// event (Ctrl+C, Ctrl+Break; a closed console can't be made by a test).
struct StopRequest {
    int code; // the signal, or the console event
    const char* name;
};
inline void PrintTo(const StopRequest& request, std::ostream* os)
{
    *os << request.name;
}
std::vector<StopRequest> stopRequests();

// Where the run stops: nowhere, once its new file is written (before the last check that the file
// is unchanged), or (POSIX) in the rename, with its stop signals held.
enum class Pause { No, BeforeReplace, InRename };

class PausedRun {
public:
    // Starts petran with `args`.
    PausedRun(const std::vector<std::string>& args, Pause pause = Pause::BeforeReplace);
    ~PausedRun();
    PausedRun(const PausedRun&) = delete;
    PausedRun& operator=(const PausedRun&) = delete;

    // Waits until the run has stopped at the pause; false if it ended instead.
    bool waitUntilPaused();
    // True while the process has not ended (checked without waiting).
    bool running();
    void resume();
    // Ends the process at once, as kill -9 or the Task Manager do: petran gets no say.
    void kill();
    // Asks it to stop as a user would; it acts on it at once or on resuming. False, with the reason
    // in `why`, when that can't be done here.
    bool requestStop(const StopRequest& request, std::string& why);
    // Waits for the end of the process.
    ProcessResult finish();

    // The result of a run ended by kill().
    static bool endedByKill(const ProcessResult& result);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The temporary files of petran runs in `folder` (its lock file, on Windows, is not one of them).
std::vector<std::string> temporaries(const ScratchFolder& folder);
std::vector<std::string> temporaries(const std::filesystem::path& folder);

} // namespace petran::test
