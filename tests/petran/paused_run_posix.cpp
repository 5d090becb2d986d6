/*
 * Runs petran as a forked child with standard input and output on /dev/null and standard error in
 * a pipe, the pauses passed through the test-pause variable; waitUntilPaused sees each self-stop
 * through waitpid with WUNTRACED, and resume sends SIGCONT. The first call to reap the child
 * stores `ended` and the status, so none waits on a reaped pid again.
 */
#include "paused_run.h"
#include "test_pause_names.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace petran::test {

std::vector<StopRequest> stopRequests()
{
    return {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
}

struct PausedRun::State {
    pid_t pid = -1;
    int errPipe = -1;
    bool ended = false;
    int wstatus = 0;
};

PausedRun::PausedRun(const std::vector<std::string>& args, const Pause& pause, bool shipped)
    : state_(std::make_unique<State>())
{
    // An empty pause list or `shipped` runs the shipped program; the environment value is still
    // set whenever pauses were asked for.
    const char* const program = !pause.at.empty() && !shipped ? PETRAN_WITH_TEST_PAUSES : PETRAN_EXECUTABLE;
    const std::string pauses = testPauseValue(pause.at);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC closes both ends in the new program; dup2 onto descriptor 2 makes a copy that
    // stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    std::fflush(nullptr);
    state_->pid = ::fork();
    if (state_->pid < 0)
        throw std::runtime_error("cannot fork");
    // In the child, status 121 means the redirection failed and 124 that execv did; either shows
    // in finish like a status of petran's own.
    if (state_->pid == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(devNull, 1) < 0 || ::dup2(fds[1], 2) < 0)
            ::_exit(121);
        // Unset when there are no pauses, so a value in the test's own environment cannot pause
        // the run.
        if (!pauses.empty())
            ::setenv(kTestPauseVariable, pauses.c_str(), 1);
        else
            ::unsetenv(kTestPauseVariable);
        ::execv(program, argv.data());
        ::_exit(124);
    }
    ::close(fds[1]);
    state_->errPipe = fds[0];
}

PausedRun::~PausedRun()
{
    // A run never reaped is killed and reaped here, so it neither outlives the test nor stays a
    // zombie.
    if (!state_->ended && state_->pid > 0) {
        ::kill(state_->pid, SIGKILL);
        ::waitpid(state_->pid, nullptr, 0);
    }
    if (state_->errPipe >= 0)
        ::close(state_->errPipe);
}

bool PausedRun::waitUntilPaused()
{
    int wstatus = 0;
    // WUNTRACED reports a stop as well as the end; an interrupted wait is retried.
    while (::waitpid(state_->pid, &wstatus, WUNTRACED) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the child");
    }
    if (WIFSTOPPED(wstatus))
        return true;
    state_->ended = true;
    state_->wstatus = wstatus;
    return false;
}

bool PausedRun::running()
{
    if (state_->ended)
        return false;
    int wstatus = 0;
    // WNOHANG returns 0 while the child lives; without WUNTRACED a paused child still counts as
    // running.
    const pid_t done = ::waitpid(state_->pid, &wstatus, WNOHANG);
    if (done == state_->pid) {
        state_->ended = true;
        state_->wstatus = wstatus;
    }
    return !state_->ended;
}

void PausedRun::resume()
{
    ::kill(state_->pid, SIGCONT);
}

void PausedRun::kill()
{
    ::kill(state_->pid, SIGKILL);
}

bool PausedRun::requestStop(const StopRequest& request, std::string&)
{
    // Held while the run is stopped, handled once it goes on.
    ::kill(state_->pid, request.code);
    return true;
}

bool PausedRun::endedByKill(const ProcessResult& result)
{
    return result.signal == SIGKILL;
}

ProcessResult PausedRun::finish()
{
    // No WUNTRACED here, so a paused run is waited on until something resumes or ends it.
    while (!state_->ended) {
        int wstatus = 0;
        if (::waitpid(state_->pid, &wstatus, 0) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot wait for the child");
        }
        if (WIFEXITED(wstatus) || WIFSIGNALED(wstatus)) {
            state_->ended = true;
            state_->wstatus = wstatus;
        }
    }
    ProcessResult result;
    if (WIFEXITED(state_->wstatus))
        result.status = WEXITSTATUS(state_->wstatus);
    else if (WIFSIGNALED(state_->wstatus))
        result.signal = WTERMSIG(state_->wstatus);
    char buffer[4096];
    for (ssize_t got; (got = ::read(state_->errPipe, buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<std::size_t>(got));
    return result;
}

} // namespace petran::test
