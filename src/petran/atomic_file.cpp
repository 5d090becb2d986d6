#include "petran/atomic_file.h"

#include "petran/quoting.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace petran {
namespace {

std::string reason(int error) { return std::strerror(error); }

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The new file beside the target; removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : path_(std::move(pattern))
    {
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (fd_ >= 0 && !renamed_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void markRenamed() { renamed_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool renamed_ = false;
};

bool isLater(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

struct timespec addNanoseconds(struct timespec time, long long nanoseconds)
{
    constexpr long long kPerSecond = 1'000'000'000;
    const long long total = time.tv_nsec + nanoseconds;
    time.tv_sec += static_cast<time_t>(total / kPerSecond);
    time.tv_nsec = static_cast<long>(total % kPerSecond);
    return time;
}

void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::string& nameForMessages)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("cannot write the new " + inQuotes(nameForMessages) + ": " + reason(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

std::vector<std::uint8_t> readFileBounded(const std::string& path, std::size_t maxSize)
{
    // Non-blocking, so that naming a FIFO cannot hang the tool before the type check below.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        throw FileError("cannot open " + inQuotes(path) + ": " + reason(errno));

    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw FileError("cannot read " + inQuotes(path) + ": " + reason(errno));
    if (S_ISDIR(status.st_mode))
        throw FileError(inQuotes(path) + " is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        throw FileError(inQuotes(path) + " is not a regular file");

    const auto tooLarge = [&] {
        return FileError(inQuotes(path) + " is too large to be an image: files over " +
                         std::to_string(maxSize / (1024 * 1024)) + " MiB are refused");
    };
    if (static_cast<std::uintmax_t>(status.st_size) > maxSize)
        throw tooLarge();

    // One byte more than announced, so a file that grows meanwhile is still bounded and seen.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > maxSize)
                throw tooLarge();
            bytes.resize(std::min(used + 65536, maxSize + 1));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("cannot read " + inQuotes(path) + ": " + reason(errno));
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    if (used > maxSize)
        throw tooLarge();
    bytes.resize(used);
    return bytes;
}

ReplaceTarget checkReplaceable(const std::string& userPath)
{
    struct stat link {};
    if (::lstat(userPath.c_str(), &link) != 0) {
        if (errno == ENOENT)
            return ReplaceTarget{userPath, false};
        throw FileError("cannot use " + inQuotes(userPath) + ": " + reason(errno));
    }

    // A symbolic link stays a link: its target is what gets rewritten.
    std::string resolved = userPath;
    if (S_ISLNK(link.st_mode)) {
        char* real = ::realpath(userPath.c_str(), nullptr);
        if (real == nullptr) {
            throw FileError(inQuotes(userPath) + " is a symbolic link that can't be followed: " + reason(errno));
        }
        resolved = real;
        std::free(real);
    }

    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0)
        throw FileError("cannot use " + inQuotes(userPath) + ": " + reason(errno));
    if (S_ISDIR(status.st_mode))
        throw FileError(inQuotes(userPath) + " is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        throw FileError(inQuotes(userPath) + " is not a regular file");
    if ((status.st_mode & S_IWUSR) == 0)
        throw FileError(inQuotes(userPath) + " is read-only: it is left as it is (give it write permission to change it)");
    if (::faccessat(AT_FDCWD, resolved.c_str(), W_OK, AT_EACCESS) != 0)
        throw FileError("cannot write " + inQuotes(userPath) + ": " + reason(errno));
    return ReplaceTarget{resolved, true};
}

void moveTimePast(int fd, const struct timespec& previous, const std::string& nameForMessages)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw FileError("cannot read the time of the new " + inQuotes(nameForMessages) + ": " + reason(errno));
    if (isLater(status.st_mtim, previous))
        return;

    // File systems keep times at different granularities (down to 2 seconds); take the smallest
    // step that the file system stores as a later time.
    static constexpr std::array<long long, 6> kSteps{1, 1'000, 1'000'000, 10'000'000, 1'000'000'000, 2'000'000'000};
    for (long long step : kSteps) {
        const std::array<struct timespec, 2> times{timespec{0, UTIME_OMIT}, addNanoseconds(previous, step)};
        if (::futimens(fd, times.data()) != 0)
            throw FileError("cannot set the time of the new " + inQuotes(nameForMessages) + ": " + reason(errno));
        if (::fstat(fd, &status) != 0)
            throw FileError("cannot read the time of the new " + inQuotes(nameForMessages) + ": " + reason(errno));
        if (isLater(status.st_mtim, previous))
            return;
    }
    throw FileError("cannot give the new " + inQuotes(nameForMessages) + " a modification time later than the old one");
}

void replaceFile(const ReplaceTarget& target, std::span<const std::uint8_t> bytes)
{
    const std::filesystem::path targetPath(target.path);
    std::string folder = targetPath.parent_path().string();
    if (folder.empty())
        folder = ".";
    const std::string name = targetPath.filename().string();

    struct stat old {};
    if (target.exists && ::stat(target.path.c_str(), &old) != 0)
        throw FileError("cannot use " + inQuotes(target.path) + ": " + reason(errno));

    // A short prefix of the name keeps the temporary name within the file system's limit.
    TemporaryFile temporary(folder + "/." + name.substr(0, 64) + ".petran-XXXXXX");
    if (temporary.fd() < 0) {
        throw FileError("cannot create a new file in the folder " + inQuotes(folder) + " to replace " +
                        inQuotes(name) + ": " + reason(errno));
    }

    writeAll(temporary.fd(), bytes, name);
    if (target.exists) {
        // Keeping the owner is only possible for root or when nothing changes; otherwise the
        // new file belongs to whoever rewrote it, as with any editor's save.
        if (::fchown(temporary.fd(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
            throw FileError("cannot set the owner of the new " + inQuotes(name) + ": " + reason(errno));
    }
    const mode_t mode = target.exists ? static_cast<mode_t>(old.st_mode & 07777) : newFileMode();
    if (::fchmod(temporary.fd(), mode) != 0)
        throw FileError("cannot set the permissions of the new " + inQuotes(name) + ": " + reason(errno));
    if (target.exists)
        moveTimePast(temporary.fd(), old.st_mtim, name);
    if (::fsync(temporary.fd()) != 0)
        throw FileError("cannot write the new " + inQuotes(name) + " to disk: " + reason(errno));

    if (::rename(temporary.path().c_str(), target.path.c_str()) != 0)
        throw FileError("cannot replace " + inQuotes(target.path) + ": " + reason(errno));
    temporary.markRenamed();

    // From here the new file is in place, so nothing may report a failure: the folder's flush
    // is best effort (some file systems refuse fsync on folders), and the time was already set.
    const Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
}

} // namespace petran
