// The POSIX system calls behind petran's file layer: descriptors, flock, stop signals.
#include "petran/platform.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "petran/message_text.h"
#include "petran/test_pause.h"

namespace petran::platform {
namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

SystemError systemError()
{
    return SystemError(reason(errno));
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

int fd(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

FileFacts factsOf(const struct stat& status)
{
    FileFacts facts;
    facts.kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                 : S_ISDIR(status.st_mode) ? FileKind::Folder
                                           : FileKind::Other;
    facts.identity = FileIdentity{true,
                                  static_cast<std::uint64_t>(status.st_dev),
                                  static_cast<std::uint64_t>(status.st_ino),
                                  static_cast<std::uint64_t>(status.st_size),
                                  FileTime{status.st_mtim.tv_sec, static_cast<std::int32_t>(status.st_mtim.tv_nsec)},
                                  status.st_uid,
                                  status.st_gid,
                                  status.st_mode & 07777u};
    facts.links = status.st_nlink;
    facts.readOnly = (status.st_mode & S_IWUSR) == 0;
    return facts;
}

// The signals that end a run early on a user's request; while a new file exists, their handler
// removes it (by its name in the folder opened for it) before the process ends.
constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};
volatile int gTemporaryFolder = -1;
const char* volatile gTemporaryName = nullptr;
volatile std::sig_atomic_t gInterruptedStatus = 4;

volatile std::sig_atomic_t gReplaced = 0;

void say(std::string_view text)
{
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

extern "C" void removeTemporaryAndExit(int)
{
    if (gReplaced) {
        // The file is rewritten: the run has done what it was asked, however late the request.
        // The folder's flush that would have followed is made here, unless it was made.
        if (gTemporaryFolder >= 0)
            ::fsync(gTemporaryFolder);
        say("petran: the stop request came after the new file was put in place; the file is rewritten\n");
        ::_exit(0);
    }
    if (const char* name = gTemporaryName)
        ::unlinkat(gTemporaryFolder, name, 0);
    say("petran: interrupted by a signal; nothing was written\n");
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

// Handlers for the stop signals while a new file is written; the previous ones come back after,
// unless the new file was put in place: from then until the process ends, the run has done its
// work, and a stop request ends it with status 0.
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
        if (gReplaced)
            return;
        for (std::size_t i = 0; i < kStopSignals.size(); ++i)
            ::sigaction(kStopSignals[i], &previous_[i], nullptr);
    }
    StopSignalHandlers(const StopSignalHandlers&) = delete;
    StopSignalHandlers& operator=(const StopSignalHandlers&) = delete;

private:
    std::array<struct sigaction, kStopSignals.size()> previous_{};
};

int openForLock(const std::string& path)
{
    // Any access mode can be locked; a file may be writable but not readable.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0 && errno == EACCES)
        descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    return descriptor;
}

void lockOrThrow(int descriptor, const std::string& what)
{
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw FileError("cannot lock " + petran::quoted(what) + ": " + reason(errno));
    }
}

FileIdentity identityAt(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return FileIdentity{};
        throw FileError("cannot use " + petran::quoted(path) + ": " + reason(errno));
    }
    return factsOf(status).identity;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

const char* const kReadOnlyHint = "give it write permission to change it";

File File::open(const std::string& path, Access access)
{
    // Non-blocking, so that naming a FIFO cannot hang the tool before its type is checked.
    const int mode = access == Access::Read ? O_RDONLY : O_RDWR;
    const int descriptor = ::open(path.c_str(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        throw systemError();
    return File(descriptor);
}

File::~File()
{
    if (handle_ >= 0)
        ::close(fd(handle_));
}

FileFacts File::facts() const
{
    struct stat status {};
    if (::fstat(fd(handle_), &status) != 0)
        throw systemError();
    return factsOf(status);
}

std::size_t File::read(std::span<std::uint8_t> into)
{
    for (;;) {
        const ssize_t got = ::read(fd(handle_), into.data(), into.size());
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw systemError();
    }
}

void File::write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd(handle_), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EFBIG)
                throw SystemError(reason(EFBIG) + " (larger than a file may be here: a file size limit, as ulimit -f "
                                                  "sets, or the file system's own)");
            throw systemError();
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void File::setModified(FileTime time)
{
    const std::array<struct timespec, 2> times{timespec{0, UTIME_OMIT},
                                               timespec{static_cast<time_t>(time.seconds), time.nanoseconds}};
    if (::futimens(fd(handle_), times.data()) != 0)
        throw systemError();
}

void File::flush()
{
    if (::fsync(fd(handle_)) != 0)
        throw systemError();
}

std::optional<FileFacts> factsAt(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw systemError();
    }
    return factsOf(status);
}

bool isSymbolicLink(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT)
            return false;
        throw systemError();
    }
    return S_ISLNK(link.st_mode);
}

std::string resolveLinks(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        throw systemError();
    std::string resolved = real;
    std::free(real);
    return resolved;
}

void checkWritable(const std::string& path)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        throw systemError();
}

// The file itself is locked (or its folder while there is none): a lock on a file of its own would
// have to stay beside every file petran ever touched.
Locked lockFile(const Place& place, bool exists)
{
    for (;;) {
        if (!exists) {
            // No file yet: the folder stands for it until one appears.
            const int descriptor = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (descriptor < 0)
                throw FileError("cannot create a new file in the folder " + petran::quoted(place.folder) +
                                " to replace " + petran::quoted(place.name) + ": " + reason(errno));
            TargetLock folderLock(descriptor);
            lockOrThrow(descriptor, place.folder);
            const FileIdentity now = identityAt(place.path);
            if (now.exists) {
                exists = true; // another run made it meanwhile: lock the file instead
                continue;
            }
            return Locked{std::move(folderLock), now};
        }
        const int descriptor = openForLock(place.path);
        if (descriptor < 0) {
            if (errno == ENOENT) {
                exists = false;
                continue;
            }
            throw FileError("cannot open " + petran::quoted(place.path) + ": " + reason(errno));
        }
        TargetLock lock(descriptor);
        lockOrThrow(descriptor, place.path);
        // The run held up by the lock may have renamed a new file over the one locked here.
        struct stat locked {};
        if (::fstat(descriptor, &locked) != 0)
            throw FileError("cannot read " + petran::quoted(place.path) + ": " + reason(errno));
        const FileIdentity lockedIdentity = factsOf(locked).identity;
        const FileIdentity now = identityAt(place.path);
        if (!now.exists || now.volume != lockedIdentity.volume || now.index != lockedIdentity.index)
            continue;
        return Locked{std::move(lock), now};
    }
}

std::vector<std::string> removeLeftovers(const std::string& folder,
                                         const std::function<bool(std::string_view)>& isLeftover)
{
    std::vector<std::string> removed;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return removed;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (!isLeftover(entryName))
            continue;
        // Only regular files of this user are touched.
        struct stat status {};
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        const Descriptor file(::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a live run's file
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            removed.push_back(entryName);
    }
    ::closedir(dir);
    return removed;
}

namespace {

// Six characters for a fresh name, as mkstemp makes them. The bytes come straight from the
// system: std::random_device and a seeded engine cost more at start-up than the whole name.
std::string randomSuffix()
{
    static constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 6> bytes{};
    if (::getentropy(bytes.data(), bytes.size()) != 0) {
        // No random source: the clock, the process and a count still differ between tries, and a
        // name that is taken is tried again.
        static std::uint64_t count = 0;
        std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++count * 0x9E3779B97F4A7C15u);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string suffix;
    for (const unsigned char byte : bytes)
        suffix += kCharacters[byte % kCharacters.size()];
    return suffix;
}

int openFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw systemError();
    return descriptor;
}

// Done: the new file is in place. Refused: the target is left as another program made it.
// KeptAside: that program's file could not be swapped back and is under the new file's name.
enum class Swap { Done, Refused, KeptAside, Unsupported };

// The new file's name, changed while the stop signals are held, and what their handler removes.
void renameNewFile(std::string& name, std::string now)
{
    name = std::move(now);
    gTemporaryName = name.c_str();
}

// The rename that closes the gap between the last check and the replacement, where the file
// system allows: the new file and the old one swap names at once, and the old one, now under the
// new file's name, is compared with the version that may be replaced; when another program's
// file landed in the gap, the two swap back and that file stays. A new name is only taken while
// it is free. Unsupported: the file system (or the system) has no such renames. `name` is the new
// file's name, updated as it changes.
Swap swapIntoPlace(int folder, std::string& name, const Place& target, bool replacing,
                   const std::optional<FileIdentity>& expected)
{
#if defined(RENAME_EXCHANGE) && defined(RENAME_NOREPLACE)
    const char* const to = target.name.c_str();
    const auto unsupported = [] { return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP; };
    if (!replacing) {
        if (::renameat2(folder, name.c_str(), folder, to, RENAME_NOREPLACE) == 0)
            return Swap::Done;
        if (errno == EEXIST)
            return Swap::Refused;
        if (unsupported())
            return Swap::Unsupported;
        throw systemError();
    }
    // Whatever the swap leaves under the new file's name may be another program's file, and the
    // only copy of it if the run is killed before it goes back: so that name is a kept file's, which
    // no later run removes as a leftover, before the swap.
    for (int attempt = 0;; ++attempt) {
        std::string kept = target.keptPrefix + randomSuffix();
        if (::renameat2(folder, name.c_str(), folder, kept.c_str(), RENAME_NOREPLACE) == 0) {
            renameNewFile(name, std::move(kept));
            break;
        }
        if (errno == EEXIST && attempt < 100)
            continue;
        if (unsupported())
            return Swap::Unsupported;
        throw systemError();
    }
    if (::renameat2(folder, name.c_str(), folder, to, RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT)
            return Swap::Refused; // the old file has gone
        if (unsupported())
            return Swap::Unsupported;
        throw systemError();
    }
    struct stat displaced {};
    const bool unchanged = !expected || (::fstatat(folder, name.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                                         factsOf(displaced).identity == *expected);
    if (unchanged) {
        ::unlinkat(folder, name.c_str(), 0); // the old file; its other hard links keep it
        return Swap::Done;
    }
    pauseForTests(TestPause::SwapBack);
    return ::renameat2(folder, name.c_str(), folder, to, RENAME_EXCHANGE) == 0 ? Swap::Refused : Swap::KeptAside;
#else
    static_cast<void>(folder);
    static_cast<void>(name);
    static_cast<void>(target);
    static_cast<void>(replacing);
    static_cast<void>(expected);
    return Swap::Unsupported;
#endif
}

// A name in a folder, for the user.
std::string pathIn(const std::string& folder, const std::string& name)
{
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

} // namespace

// The new file, the folder it was made in, and the stop-signal handlers that remove it. It is
// locked while it exists, which tells a later run that it belongs to a live process.
struct NewFile::State {
    explicit State(int status, int folderDescriptor) : handlers(status), folder(folderDescriptor) {}
    StopSignalHandlers handlers; // first in, last out: they outlive the file
    Descriptor folder;
    std::string name;
    std::optional<File> file;
    bool renamed = false;
};

NewFile::NewFile(const Place& place, int interruptedStatus)
    : state_(std::make_unique<State>(interruptedStatus, openFolder(place.folder)))
{
    const int folder = state_->folder.get();
    for (int attempt = 0;; ++attempt) {
        std::string name = place.ownPrefix + randomSuffix();
        const SignalsHeld held;
        const int descriptor =
            ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (descriptor >= 0) {
            state_->name = std::move(name);
            state_->file.emplace(File(descriptor));
            ::flock(descriptor, LOCK_EX | LOCK_NB);
            gTemporaryFolder = folder;
            gTemporaryName = state_->name.c_str();
            return;
        }
        if (errno != EEXIST || attempt == 100)
            throw systemError();
    }
}

NewFile::~NewFile()
{
    if (!state_->file)
        return;
    const SignalsHeld held;
    gTemporaryName = nullptr;
    state_->file.reset();
    if (!state_->renamed)
        ::unlinkat(state_->folder.get(), state_->name.c_str(), 0);
}

File& NewFile::file()
{
    return *state_->file;
}

void NewFile::takeAccess(const std::optional<FileFacts>& old, const std::string& name, std::vector<std::string>& notes)
{
    const int descriptor = fd(state_->file->handle_);
    if (old && ::fchown(descriptor, old->identity.owner, old->identity.group) != 0) {
        // Only root may give a file to another user (or to a group it is not in); then the new
        // file belongs to whoever rewrote it, as with any editor's save, and the user is told.
        if (errno != EPERM)
            throw FileError("cannot set the owner of the new " + petran::quoted(name) + ": " + reason(errno));
        if (old->identity.owner != ::geteuid())
            notes.push_back("the new " + petran::quoted(name) + " belongs to you, not to its previous owner (user id " +
                            std::to_string(old->identity.owner) + "): only root can keep another user's file theirs");
        else
            notes.push_back("the new " + petran::quoted(name) + " has your group, not its previous group (group id " +
                            std::to_string(old->identity.group) + "), which you are not a member of");
    }
    const mode_t mode = old ? static_cast<mode_t>(old->identity.permissions) : newFileMode();
    if (::fchmod(descriptor, mode) != 0)
        throw FileError("cannot set the permissions of the new " + petran::quoted(name) + ": " + reason(errno));
}

bool NewFile::putInPlace(const Place& target, bool replacing, const std::optional<FileIdentity>& expected)
{
    {
        // In the folder the new file was made in, whatever its path leads to by now.
        const SignalsHeld held;
        pauseForTests(TestPause::InRename);
        const int folder = state_->folder.get();
        switch (swapIntoPlace(folder, state_->name, target, replacing, expected)) {
        case Swap::Done:
            break;
        case Swap::Refused:
            return false;
        case Swap::KeptAside: {
            const std::string why = reason(errno);
            state_->renamed = true; // what is under the new file's name now is the other program's
            gTemporaryName = nullptr;
            throw FileError("another program replaced the file meanwhile, and its file could not be put back: it "
                            "is kept as " +
                            petran::quoted(pathIn(target.folder, state_->name)) + " (" + why + ")");
        }
        case Swap::Unsupported:
            if (::renameat(folder, state_->name.c_str(), folder, target.name.c_str()) != 0)
                throw systemError();
            break;
        }
        state_->renamed = true;
        gTemporaryName = nullptr;
        gReplaced = 1;
    }
    // Whatever is said from here on is not worth failing a run that has done its work: an output
    // that nobody reads any more must not end it with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    // From here the new file is in place, so nothing may report a failure: the folder's flush
    // is best effort (some file systems refuse fsync on folders), and the time was already set.
    ::fsync(state_->folder.get());
    gTemporaryFolder = -1; // it is closed with the new file's state
    return true;
}

void prepareProcess()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

} // namespace petran::platform

namespace petran {

TargetLock::~TargetLock()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

} // namespace petran
