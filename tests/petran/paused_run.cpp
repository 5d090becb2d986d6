#include "paused_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace petran::test {

PausedRun::PausedRun(const std::vector<std::string>& args, bool pause)
{
    std::vector<char*> argv{const_cast<char*>(PETRAN_EXECUTABLE)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(devNull, 1) < 0 || ::dup2(fds[1], 2) < 0)
            ::_exit(121);
        if (pause)
            ::setenv("PETRAN_TEST_STOP_BEFORE_REPLACE", "1", 1);
        else
            ::unsetenv("PETRAN_TEST_STOP_BEFORE_REPLACE");
        ::execv(PETRAN_EXECUTABLE, argv.data());
        ::_exit(124);
    }
    ::close(fds[1]);
    errPipe_ = fds[0];
}

PausedRun::~PausedRun()
{
    if (!ended_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (errPipe_ >= 0)
        ::close(errPipe_);
}

bool PausedRun::waitUntilPaused()
{
    int wstatus = 0;
    while (::waitpid(pid_, &wstatus, WUNTRACED) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the child");
    }
    if (WIFSTOPPED(wstatus))
        return true;
    ended_ = true;
    wstatus_ = wstatus;
    return false;
}

bool PausedRun::running()
{
    if (ended_)
        return false;
    int wstatus = 0;
    const pid_t done = ::waitpid(pid_, &wstatus, WNOHANG);
    if (done == pid_) {
        ended_ = true;
        wstatus_ = wstatus;
    }
    return !ended_;
}

void PausedRun::send(int signal)
{
    ::kill(pid_, signal);
}

ProcessResult PausedRun::finish()
{
    while (!ended_) {
        int wstatus = 0;
        if (::waitpid(pid_, &wstatus, 0) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot wait for the child");
        }
        if (WIFEXITED(wstatus) || WIFSIGNALED(wstatus)) {
            ended_ = true;
            wstatus_ = wstatus;
        }
    }
    ProcessResult result;
    if (WIFEXITED(wstatus_))
        result.status = WEXITSTATUS(wstatus_);
    else if (WIFSIGNALED(wstatus_))
        result.signal = WTERMSIG(wstatus_);
    char buffer[4096];
    for (ssize_t got; (got = ::read(errPipe_, buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<std::size_t>(got));
    return result;
}

} // namespace petran::test
