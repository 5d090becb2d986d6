#include "petran/atomic_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "petran/message_text.h"

namespace petran {
namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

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

// The signals that end a run early on a user's request; while a new file exists, their handler
// removes it before the process ends.
constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};
const char* volatile gTemporaryPath = nullptr;
volatile std::sig_atomic_t gInterruptedStatus = 4;

volatile std::sig_atomic_t gReplaced = 0;

extern "C" void removeTemporaryAndExit(int)
{
    if (const char* path = gTemporaryPath)
        ::unlink(path);
    static constexpr char kNothing[] = "petran: interrupted by a signal; nothing was written\n";
    static constexpr char kAfter[] = "petran: interrupted by a signal just after the new file was put in place\n";
    [[maybe_unused]] const ssize_t ignored = gReplaced ? ::write(STDERR_FILENO, kAfter, sizeof kAfter - 1)
                                                       : ::write(STDERR_FILENO, kNothing, sizeof kNothing - 1);
    ::_exit(gInterruptedStatus);
}

sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

// Keeps the stop signals from arriving while the temporary file changes hands (created, renamed),
// so their handler never sees half a state; they are delivered when this ends.
class SignalsHeld {
public:
    SignalsHeld()
    {
        const sigset_t set = stopSignalSet();
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// Handlers for the stop signals while a new file is written; the previous ones come back after.
class StopSignalHandlers {
public:
    explicit StopSignalHandlers(int status)
    {
        gInterruptedStatus = status;
        gReplaced = 0;
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndExit;
        action.sa_mask = stopSignalSet();
        for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
            // A signal the caller chose to ignore (nohup) stays ignored.
            ::sigaction(kStopSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN)
                ::sigaction(kStopSignals[i], &action, nullptr);
        }
    }
    ~StopSignalHandlers()
    {
        for (std::size_t i = 0; i < kStopSignals.size(); ++i)
            ::sigaction(kStopSignals[i], &previous_[i], nullptr);
    }
    StopSignalHandlers(const StopSignalHandlers&) = delete;
    StopSignalHandlers& operator=(const StopSignalHandlers&) = delete;

private:
    std::array<struct sigaction, kStopSignals.size()> previous_{};
};

// The new file beside the target; removed again unless it was renamed into place. It is locked
// while it exists, which tells a later run that it belongs to a live process.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : path_(std::move(pattern))
    {
        const SignalsHeld held;
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_EX | LOCK_NB);
            gTemporaryPath = path_.c_str();
        }
    }
    ~TemporaryFile()
    {
        const SignalsHeld held;
        gTemporaryPath = nullptr;
        if (fd_ >= 0)
            ::close(fd_);
        if (fd_ >= 0 && !renamed_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Renames the file over `target`; from then on it is no longer this object's to remove.
    bool renameTo(const std::string& target)
    {
        const SignalsHeld held;
        if (::rename(path_.c_str(), target.c_str()) != 0)
            return false;
        renamed_ = true;
        gTemporaryPath = nullptr;
        gReplaced = 1;
        return true;
    }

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
            throw FileError("cannot write the new " + petran::quoted(nameForMessages) + ": " + reason(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

std::string temporaryPrefix(const std::string& name)
{
    // A short prefix of the name keeps the temporary name within the file system's limit.
    return "." + name.substr(0, 64) + ".petran-";
}

void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::filesystem::path p(path);
    folder = p.parent_path().string();
    if (folder.empty())
        folder = ".";
    name = p.filename().string();
}

int openForLock(const std::string& path)
{
    // Any access mode can be locked; a file may be writable but not readable.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    return fd;
}

void lockOrThrow(int fd, const std::string& what)
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw FileError("cannot lock " + petran::quoted(what) + ": " + reason(errno));
    }
}

// Temporary files of runs on this name that were killed outright: nobody holds their lock.
// Only regular files of this user that match the temporary name exactly are touched.
void removeLeftovers(const std::string& folder, const std::string& name, std::vector<std::string>& notes)
{
    const std::string prefix = temporaryPrefix(name);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName.size() != prefix.size() + 6 || entryName.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat status {};
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        const Descriptor file(::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a live run's file
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            notes.push_back("removed " + petran::quoted(entryName) + ", left behind by an earlier run that was killed");
    }
    ::closedir(dir);
}

FileIdentity identityAt(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return FileIdentity{};
        throw FileError("cannot use " + petran::quoted(path) + ": " + reason(errno));
    }
    return identityOf(status);
}

// A test can stop the tool here, with the new file written and not yet in place, to change the
// file or send signals at a known moment.
void stopForTestsIfAsked()
{
    if (std::getenv("PETRAN_TEST_STOP_BEFORE_REPLACE") != nullptr)
        ::raise(SIGSTOP);
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

bool FileIdentity::operator==(const FileIdentity& other) const
{
    if (exists != other.exists)
        return false;
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
}

FileIdentity identityOf(const struct stat& status)
{
    return FileIdentity{true, status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

TargetLock::~TargetLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

TargetLock lockTarget(ReplaceTarget& target, std::vector<std::string>& notes)
{
    std::string folder, name;
    splitPath(target.path, folder, name);
    for (;;) {
        if (!target.exists) {
            // No file yet: the folder stands for it until one appears.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                throw FileError("cannot create a new file in the folder " + petran::quoted(folder) + " to replace " +
                                petran::quoted(name) + ": " + reason(errno));
            TargetLock folderLock(fd);
            lockOrThrow(fd, folder);
            const FileIdentity now = identityAt(target.path);
            if (now.exists) {
                target.exists = true; // another run made it meanwhile: lock the file instead
                continue;
            }
            target.expected = now;
            removeLeftovers(folder, name, notes);
            return folderLock;
        }
        const int fd = openForLock(target.path);
        if (fd < 0) {
            if (errno == ENOENT) {
                target.exists = false;
                continue;
            }
            throw FileError("cannot open " + petran::quoted(target.path) + ": " + reason(errno));
        }
        TargetLock lock(fd);
        lockOrThrow(fd, target.path);
        // The run held up by the lock may have renamed a new file over the one locked here.
        struct stat locked {};
        if (::fstat(fd, &locked) != 0)
            throw FileError("cannot read " + petran::quoted(target.path) + ": " + reason(errno));
        const FileIdentity lockedIdentity = identityOf(locked);
        const FileIdentity now = identityAt(target.path);
        if (!now.exists || now.device != lockedIdentity.device || now.inode != lockedIdentity.inode)
            continue;
        target.expected = now;
        removeLeftovers(folder, name, notes);
        return lock;
    }
}

std::vector<std::uint8_t> readFileBounded(const std::string& path, std::size_t maxSize, FileIdentity* identity)
{
    // Non-blocking, so that naming a FIFO cannot hang the tool before the type check below.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        throw FileError("cannot open " + petran::quoted(path) + ": " + reason(errno));

    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw FileError("cannot read " + petran::quoted(path) + ": " + reason(errno));
    if (S_ISDIR(status.st_mode))
        throw FileError(petran::quoted(path) + " is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        throw FileError(petran::quoted(path) + " is not a regular file");
    if (identity != nullptr)
        *identity = identityOf(status);

    const auto tooLarge = [&] {
        return FileError(petran::quoted(path) + " is too large to be an image: files over " +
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
            throw FileError("cannot read " + petran::quoted(path) + ": " + reason(errno));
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
            return ReplaceTarget{userPath, false, std::nullopt};
        throw FileError("cannot use " + petran::quoted(userPath) + ": " + reason(errno));
    }

    // A symbolic link stays a link: its target is what gets rewritten.
    std::string resolved = userPath;
    if (S_ISLNK(link.st_mode)) {
        char* real = ::realpath(userPath.c_str(), nullptr);
        if (real == nullptr) {
            throw FileError(petran::quoted(userPath) + " is a symbolic link that can't be followed: " + reason(errno));
        }
        resolved = real;
        std::free(real);
    }

    struct stat status {};
    if (::stat(resolved.c_str(), &status) != 0)
        throw FileError("cannot use " + petran::quoted(userPath) + ": " + reason(errno));
    if (S_ISDIR(status.st_mode))
        throw FileError(petran::quoted(userPath) + " is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        throw FileError(petran::quoted(userPath) + " is not a regular file");
    if ((status.st_mode & S_IWUSR) == 0)
        throw FileError(petran::quoted(userPath) +
                        " is read-only: it is left as it is (give it write permission to change it)");
    if (::faccessat(AT_FDCWD, resolved.c_str(), W_OK, AT_EACCESS) != 0)
        throw FileError("cannot write " + petran::quoted(userPath) + ": " + reason(errno));
    return ReplaceTarget{resolved, true, std::nullopt};
}

void moveTimePast(int fd, const struct timespec& previous, const std::string& nameForMessages)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw FileError("cannot read the time of the new " + petran::quoted(nameForMessages) + ": " + reason(errno));
    if (isLater(status.st_mtim, previous))
        return;

    // File systems keep times at different granularities (down to 2 seconds); take the smallest
    // step that the file system stores as a later time.
    static constexpr std::array<long long, 6> kSteps{1, 1'000, 1'000'000, 10'000'000, 1'000'000'000, 2'000'000'000};
    for (long long step : kSteps) {
        const std::array<struct timespec, 2> times{timespec{0, UTIME_OMIT}, addNanoseconds(previous, step)};
        if (::futimens(fd, times.data()) != 0)
            throw FileError("cannot set the time of the new " + petran::quoted(nameForMessages) + ": " + reason(errno));
        if (::fstat(fd, &status) != 0)
            throw FileError("cannot read the time of the new " + petran::quoted(nameForMessages) + ": " +
                            reason(errno));
        if (isLater(status.st_mtim, previous))
            return;
    }
    throw FileError("cannot give the new " + petran::quoted(nameForMessages) +
                    " a modification time later than the old one");
}

std::vector<std::string> replaceFile(const ReplaceTarget& target, std::span<const std::uint8_t> bytes,
                                     int interruptedStatus)
{
    std::string folder, name;
    splitPath(target.path, folder, name);
    const auto changed = [&] {
        return FileChangedError(petran::quoted(target.path) +
                                " was changed by another program while petran worked on it: the newer file is "
                                "left as it is and nothing was written");
    };
    const auto checkUnchanged = [&] {
        if (target.expected && !(*target.expected == identityAt(target.path)))
            throw changed();
    };

    checkUnchanged();
    struct stat old {};
    if (target.exists && ::stat(target.path.c_str(), &old) != 0)
        throw FileError("cannot use " + petran::quoted(target.path) + ": " + reason(errno));

    std::vector<std::string> notes;
    if (target.exists && old.st_nlink > 1)
        notes.push_back(petran::quoted(name) + " has " + std::to_string(old.st_nlink - 1) +
                        " other hard link(s); they keep the old contents, since only this name gets the new file");

    const StopSignalHandlers handlers(interruptedStatus);
    TemporaryFile temporary(folder + "/" + temporaryPrefix(name) + "XXXXXX");
    if (temporary.fd() < 0) {
        throw FileError("cannot create a new file in the folder " + petran::quoted(folder) + " to replace " +
                        petran::quoted(name) + ": " + reason(errno));
    }

    writeAll(temporary.fd(), bytes, name);
    if (target.exists && ::fchown(temporary.fd(), old.st_uid, old.st_gid) != 0) {
        // Only root may give a file to another user (or to a group it is not in); then the new
        // file belongs to whoever rewrote it, as with any editor's save, and the user is told.
        if (errno != EPERM)
            throw FileError("cannot set the owner of the new " + petran::quoted(name) + ": " + reason(errno));
        if (old.st_uid != ::geteuid())
            notes.push_back("the new " + petran::quoted(name) + " belongs to you, not to its previous owner (user id " +
                            std::to_string(old.st_uid) + "): only root can keep another user's file theirs");
        else
            notes.push_back("the new " + petran::quoted(name) + " has your group, not its previous group (group id " +
                            std::to_string(old.st_gid) + "), which you are not a member of");
    }
    const mode_t mode = target.exists ? static_cast<mode_t>(old.st_mode & 07777) : newFileMode();
    if (::fchmod(temporary.fd(), mode) != 0)
        throw FileError("cannot set the permissions of the new " + petran::quoted(name) + ": " + reason(errno));
    if (target.exists)
        moveTimePast(temporary.fd(), old.st_mtim, name);
    if (::fsync(temporary.fd()) != 0)
        throw FileError("cannot write the new " + petran::quoted(name) + " to disk: " + reason(errno));

    stopForTestsIfAsked();
    // Another program may have replaced or rewritten the file meanwhile; its version wins.
    checkUnchanged();
    if (!temporary.renameTo(target.path))
        throw FileError("cannot replace " + petran::quoted(target.path) + ": " + reason(errno));

    // From here the new file is in place, so nothing may report a failure: the folder's flush
    // is best effort (some file systems refuse fsync on folders), and the time was already set.
    const Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
    return notes;
}

} // namespace petran
