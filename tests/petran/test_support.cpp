/*
 * POSIX helpers for the petran tests: a scratch folder that deletes itself, whole-file reads and
 * writes, file snapshots and time comparisons, and runProcess. runProcess forks the program,
 * captures its standard output and error in temporary files, can apply resource limits or run it
 * as another user, and waits for it to end. A setup failure in the test process throws
 * std::runtime_error; in the child, exit codes 121 to 124 show which setup step failed.
 */
#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace petran::test {

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "petran-test-XXXXXX").string();
    // mkdtemp fills in the six X's in place and creates a folder only the owner can use, so no two
    // tests share one.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // A test may have removed the folder's own rights, so they are given back first, or remove_all
    // could not delete what is inside. Errors are ignored because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        result.push_back(entry.path().filename().string());
    // Sorted so a test can compare the listing with a fixed vector, since the order of a directory
    // listing is unspecified.
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

FileState snapshot(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file type
    // bits.
    return FileState{readBytes(path), status.st_mtim, static_cast<mode_t>(status.st_mode & 07777)};
}

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool isLater(const struct timespec& a, const struct timespec& b)
{
    // Seconds decide first and nanoseconds only break a tie, so {5, 900} is not later than {6, 0}.
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

void setModificationTime(const std::filesystem::path& path, const struct timespec& time)
{
    // UTIME_OMIT leaves the access time as it is, and only the modification time in the second
    // entry is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path.string());
}

std::optional<std::filesystem::path> corpusFile(const std::string& relativePath)
{
    const std::filesystem::path path = std::filesystem::path(QUARNEL_CORPUS_DIR) / relativePath;
    if (!std::filesystem::is_regular_file(path))
        return std::nullopt;
    return path;
}

namespace {

std::string readAll(std::FILE* file)
{
    std::string text;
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
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr)
        throw std::runtime_error("cannot create capture files");

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Pending buffered output is flushed before the fork, so the child can't inherit it and write
    // it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        const int devNull = ::open("/dev/null", O_RDONLY);
        // Standard input comes from /dev/null, so a child that reads it meets the end at once
        // instead of waiting.
        if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(::fileno(out), 1) < 0 || ::dup2(::fileno(err), 2) < 0)
            ::_exit(121);
        if (options.addressLimit) {
            const struct rlimit limit{*options.addressLimit, *options.addressLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(122);
        }
        if (options.fileSizeLimit) {
            // Ignored, the signal turns into a failing write instead of ending the child.
            const struct rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(122);
        }
        if (options.user) {
            // Supplementary groups are dropped and the group is set before the user, because after
            // setuid the process may no longer change its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)
                ::_exit(123);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(124);
    }

    int wstatus = 0;
    // The wait is retried on EINTR, so a signal reaching the test process doesn't abandon the
    // child.
    while (::waitpid(child, &wstatus, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the child");
    }
    ProcessResult result;
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.signal = WTERMSIG(wstatus);
    // readAll rewinds first, because the child wrote through a shared file offset that now sits at
    // the end.
    result.out = readAll(out);
    result.err = readAll(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

} // namespace petran::test
