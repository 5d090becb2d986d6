#pragma once
// A petran run that stops itself at a named moment (by default once its new file is written and
// before it is put in place), so a test can change the file, kill the run or ask it to stop right
// then. On POSIX it stops with SIGSTOP; on Windows, where nothing can stop a process from outside,
// it waits for a byte on its standard input (test_pauses_*.cpp).
#include <filesystem>
#include <memory>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "petran/test_pause.h"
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

// Where the run stops (test_pause.h), in the order it gets there; nowhere when empty.
struct Pause {
    Pause() = default;
    Pause(TestPause where) : at{where} {}
    Pause(std::initializer_list<TestPause> each) : at(each) {}
    std::vector<TestPause> at;
};
inline const Pause kNoPause;

class PausedRun {
public:
    // Starts petran with `args`: the tests' build of it when it is to stop somewhere, the shipped
    // program otherwise or when `shipped`.
    PausedRun(const std::vector<std::string>& args, const Pause& pause = TestPause::BeforeReplace,
              bool shipped = false);
    ~PausedRun();
    PausedRun(const PausedRun&) = delete;
    PausedRun& operator=(const PausedRun&) = delete;

    // Waits until the run has stopped at its next pause; false if it ended instead.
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
