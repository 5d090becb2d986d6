#include "paused_run.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/win32.h"
#include "test_pause_names.h"

namespace petran::test {
namespace {

namespace win32 = quarnel::test::win32;

// The exit code kill() gives, the one shells report for a kill -9.
constexpr UINT kKilledCode = 137;

constexpr std::string_view kPaused = "paused\n";

} // namespace

std::vector<StopRequest> stopRequests()
{
    return {{CTRL_C_EVENT, "Ctrl+C"}, {CTRL_BREAK_EVENT, "Ctrl+Break"}};
}

struct PausedRun::State {
    win32::Child child;
    win32::Handle input; // the byte that ends the pause goes here
    win32::Pipe output;
    win32::Pipe errors;
    std::mutex mutex;
    std::condition_variable outputCame;
    std::string out;
    std::string err;
    bool outputEnded = false;
    std::thread outReader;
    std::thread errReader;
};

PausedRun::PausedRun(const std::vector<std::string>& args, const Pause& pause, bool shipped)
    : state_(std::make_unique<State>())
{
    win32::Pipe input = win32::makePipe();
    state_->output = win32::makePipe();
    state_->errors = win32::makePipe();
    win32::ChildOptions options;
    options.input = input.read.get();
    options.output = state_->output.write.get();
    options.error = state_->errors.write.get();
    // A console of its own, so that console events reach it and nothing else.
    options.creationFlags = CREATE_NEW_CONSOLE;
    // The pauses in the rename are POSIX's only; here the run goes straight through them.
    const bool pausing = !pause.at.empty();
    options.environment = {
        {kTestPauseVariable, pausing ? std::optional<std::string>(testPauseValue(pause.at)) : std::nullopt}};
    state_->child =
        win32::startProcess(pausing && !shipped ? PETRAN_WITH_TEST_PAUSES : PETRAN_EXECUTABLE, args, options);
    state_->input = std::move(input.write);
    state_->output.write.reset();
    state_->errors.write.reset();

    State& state = *state_;
    state_->outReader = std::thread([&state] {
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(state.output.read.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            const std::lock_guard<std::mutex> lock(state.mutex);
            state.out.append(buffer, got);
            state.outputCame.notify_all();
        }
        const std::lock_guard<std::mutex> lock(state.mutex);
        state.outputEnded = true;
        state.outputCame.notify_all();
    });
    state_->errReader = std::thread([&state] { state.err = win32::readAll(state.errors.read.get()); });
}

PausedRun::~PausedRun()
{
    if (running()) {
        TerminateProcess(state_->child.process.get(), kKilledCode);
        win32::waitForExit(state_->child.process.get());
    }
    state_->input.reset();
    if (state_->outReader.joinable())
        state_->outReader.join();
    if (state_->errReader.joinable())
        state_->errReader.join();
}

bool PausedRun::waitUntilPaused()
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->outputCame.wait(lock, [&] { return state_->out.starts_with(kPaused) || state_->outputEnded; });
    return state_->out.starts_with(kPaused);
}

bool PausedRun::running()
{
    return WaitForSingleObject(state_->child.process.get(), 0) == WAIT_TIMEOUT;
}

void PausedRun::resume()
{
    if (!state_->input.valid())
        return;
    DWORD written = 0;
    WriteFile(state_->input.get(), "\n", 1, &written, nullptr); // fails once the run has ended
    state_->input.reset();
}

void PausedRun::kill()
{
    TerminateProcess(state_->child.process.get(), kKilledCode);
}

bool PausedRun::requestStop(const StopRequest& request, std::string& why)
{
    // Only a process attached to the run's console can send it an event: a helper does.
    const ProcessResult sent =
        runProcess(PETRAN_CONSOLE_HELPER,
                   {"send", std::to_string(state_->child.id), request.code == CTRL_C_EVENT ? "ctrl-c" : "ctrl-break"});
    if (sent.status == 0) {
        // The event comes on a thread of its own a moment later, while the run still waits: give it
        // time to end the run, as a signal held during a stop would on resuming.
        WaitForSingleObject(state_->child.process.get(), 10'000);
        return true;
    }
    why = "cannot send " + std::string(request.name) + " to the run's console here: " + describe(sent);
    return false;
}

bool PausedRun::endedByKill(const ProcessResult& result)
{
    return result.status == static_cast<int>(kKilledCode);
}

ProcessResult PausedRun::finish()
{
    const DWORD code = win32::waitForExit(state_->child.process.get());
    resume(); // lets go of the input pipe
    state_->outReader.join();
    state_->errReader.join();
    ProcessResult result;
    result.status = static_cast<int>(code);
    result.out = state_->out.starts_with(kPaused) ? state_->out.substr(kPaused.size()) : state_->out;
    result.err = state_->err;
    return result;
}

} // namespace petran::test
