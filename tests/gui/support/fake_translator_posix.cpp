/*
 * Supplies the POSIX side of the fake through getpid, stat, utimensat and execv, and provides the
 * main that passes the steps variable and the arguments to Run.
 */
#include "fake_translator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace fake {

std::uint64_t ProcessId()
{
    return static_cast<std::uint64_t>(getpid());
}

bool ModificationTime(const std::string& path, std::int64_t& seconds, std::int64_t& nanoseconds)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    // st_mtim carries nanoseconds, which the subsecond step needs to keep the whole second.
    seconds = info.st_mtim.tv_sec;
    nanoseconds = info.st_mtim.tv_nsec;
    return true;
}

bool SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds)
{
    // UTIME_OMIT leaves the access time alone; the second entry sets only the modification time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

int RunWithOwnArguments(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // On success, execv replaces this process, so the program's exit status becomes the fake's;
    // control reaches the next line only on failure.
    execv(program.c_str(), argv.data());
    return -1;
}

} // namespace fake

int main(int argc, char** argv)
{
    const char* steps = std::getenv(fake::kStepsVariable);
    return fake::Run(steps ? steps : "", std::vector<std::string>(argv + 1, argv + argc));
}
