#include "translator/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/stream.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A cleanup run by another program may catch a new folder before its lock is taken; then that
// folder is the cleanup's to remove, and another one is made.
constexpr int kCreateAttempts = 5;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the file `fd` is still the one called `name` in the folder `folder`.
bool StillNamed(int fd, int folder, const char* name)
{
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
}

enum class LockResult { Taken, InUse, Failed };

// Opens (making it when missing) the lock file in the open folder `folder` and tries to take its
// lock without waiting. `fd` is the open lock file when the lock is taken, else -1.
LockResult TakeLock(int folder, int& fd)
{
    fd = openat(folder, kLockFileName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd == -1)
        return LockResult::Failed;
    struct stat info {};
    const bool plainFile = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A lock that was taken from a file already unlinked by someone else proves nothing.
    if (plainFile && flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, folder, kLockFileName))
        return LockResult::Taken;
    const int error = errno;
    close(fd);
    fd = -1;
    errno = error;
    return plainFile ? LockResult::InUse : LockResult::Failed;
}

// Removes the folder `name` from `parent` if it is still the open folder `folder` and empty.
void RemoveFolderIfEmpty(int parent, const char* name, int folder)
{
    if (StillNamed(folder, parent, name))
        unlinkat(parent, name, AT_REMOVEDIR); // refused unless empty
}

// Clears the stale private folder `name` of `parent`, if it is one.
void RemoveIfStale(int parent, const char* name)
{
    struct stat info {};
    if (fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return;
    // Opened without following links, and checked again once open, so a folder swapped for
    // something else after the look above is left alone.
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder == -1)
        return;
    if (fstat(folder, &info) == 0 && info.st_uid == getuid()) {
        // A folder without a lock file (its owner ended before making it) gets one here: nobody
        // holds it, so the lock is free to take.
        int lock = -1;
        if (TakeLock(folder, lock) == LockResult::Taken) {
            unlinkat(folder, kTranslatorFileName, 0);
            unlinkat(folder, kLockFileName, 0);
            close(lock);
            RemoveFolderIfEmpty(parent, name, folder);
        }
    }
    close(folder);
}

} // namespace

PrivateFolder::~PrivateFolder()
{
    Release();
}

bool PrivateFolder::Create(const std::string& parent)
{
    Release();
    m_path.clear();
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += PrivateFolderNameStem(getpid());
    pattern += "XXXXXX";
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::string path = pattern;
        if (mkdtemp(path.data()) == nullptr)
            return false;
        chmod(path.c_str(), 0700); // mkdtemp's mode is subject to the umask
        const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder == -1)
            continue; // already removed by a cleanup
        int lock = -1;
        const LockResult result = TakeLock(folder, lock);
        const int error = errno;
        close(folder);
        if (result == LockResult::Taken) {
            m_path = path;
            m_lock = lock;
            return true;
        }
        if (result == LockResult::Failed && error != ENOENT) {
            rmdir(path.c_str());
            errno = error;
            return false;
        }
    }
    errno = EAGAIN;
    return false;
}

std::string PrivateFolder::WriteTranslator(wxInputStream& image)
{
    const std::string file = m_path + '/' + kTranslatorFileName;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd == -1)
        return file + ": " + LastErrorText();
    fchmod(fd, 0700); // the umask may have taken bits away
    // Written here rather than through the toolkit's file classes: those report a failed write in
    // a box of their own and leave errno to whatever ran after the write, so the user would get
    // two boxes and no reason.
    std::string problem;
    std::vector<char> buffer(64 * 1024);
    while (problem.empty()) {
        image.Read(buffer.data(), buffer.size());
        const size_t got = image.LastRead();
        if (got == 0)
            break;
        for (size_t done = 0; done < got && problem.empty();) {
            const ssize_t put = write(fd, buffer.data() + done, got - done);
            if (put > 0)
                done += static_cast<size_t>(put);
            else if (put == 0 || errno != EINTR)
                problem = file + ": " + (put == 0 ? std::string("nothing could be written") : LastErrorText());
        }
    }
    if (problem.empty() && !image.Eof())
        problem = file + ": the translator could not be read from the program";
    // A file system that is full may say so only when the file is closed (NFS, for one).
    if (close(fd) != 0 && errno != EINTR && problem.empty())
        problem = file + ": " + LastErrorText();
    return problem;
}

void PrivateFolder::Remove()
{
    if (m_path.empty())
        return;
    unlink((m_path + '/' + kTranslatorFileName).c_str());
    unlink((m_path + '/' + kLockFileName).c_str());
    Release();
    rmdir(m_path.c_str());
    m_path.clear();
}

void PrivateFolder::Release()
{
    if (m_lock != -1)
        close(static_cast<int>(m_lock));
    m_lock = -1;
}

std::string LastErrorText()
{
    return std::strerror(errno);
}

void RemoveStalePrivateFolders(const std::string& parent)
{
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(dir)) {
        if (PrivateFolderOwner(entry->d_name) != 0)
            candidates.emplace_back(entry->d_name);
    }
    for (const std::string& name : candidates)
        RemoveIfStale(dirfd(dir), name.c_str());
    closedir(dir);
}
