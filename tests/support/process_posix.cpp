// Child processes on POSIX: fork, limits, exec.
#include "support/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarnel::test {
namespace {

std::string readAll(std::FILE* file)
{
    std::string text;
    // The child wrote through duplicates of this same open file, so the shared file position is at
    // the end. Rewinding makes the read start from the beginning.
    std::rewind(file);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options)
{
    // Temporary files rather than pipes let the child write any amount without the parent reading
    // while it runs. The files vanish when they are closed.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr)
        throw std::runtime_error("cannot create capture files");

    // The pointers refer into program and args, which stay alive through execv in the child. execv
    // takes char* but does not change the strings.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Flushes every stdio stream so that buffered output is not copied into the child.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        const int devNull = ::open("/dev/null", O_RDONLY);
        // Standard input becomes /dev/null, and descriptors 1 and 2 become the capture files. A
        // failure here exits with 121, which tells set-up failures apart from the program's own
        // status.
        if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(::fileno(out), 1) < 0 || ::dup2(::fileno(err), 2) < 0)
            ::_exit(121);
        if (options.addressLimit) {
            // The soft and hard limits are both set, so the child cannot raise the limit again.
            const struct rlimit limit {
                *options.addressLimit, *options.addressLimit
            };
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(122);
        }
        if (options.fileSizeLimit) {
            // As a shell's ulimit -f sets it: SIGXFSZ keeps its default action, which ends a
            // program that does not ignore it.
            const struct rlimit limit {
                *options.fileSizeLimit, *options.fileSizeLimit
            };
            if (::signal(SIGXFSZ, SIG_DFL) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(122);
        }
        if (options.user) {
            // Supplementary groups are dropped and the group is set before the user, because once
            // setuid has given up root the setgid call would no longer be allowed.
            if (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)
                ::_exit(123);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(124);
    }

    int wstatus = 0;
    // Retried when a signal interrupts the wait. Any other error throws.
    while (::waitpid(child, &wstatus, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the child");
    }
    ProcessResult result;
    // A child ended by a signal keeps status -1 and records the signal. One that exits normally
    // keeps signal 0.
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.signal = WTERMSIG(wstatus);
    result.out = readAll(out);
    result.err = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

} // namespace quarnel::test
