#pragma once
// The system calls behind petran's file layer and its console: platform_posix.cpp and
// platform_windows.cpp each implement this header, and CMake builds the one for the target.
// Paths are UTF-8 strings. Calls throw SystemError, whose text is the reason alone, so the caller
// can say what it was doing; the calls that take several steps throw FileError with the whole
// message instead.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "petran/atomic_file.h"

namespace petran::platform {

// A system call failed; what() is the reason in the user's words ("Access is denied").
class SystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FileKind { Regular, Folder, Other };

// An existing file, as found at a path or through an open file.
struct FileFacts {
    FileKind kind = FileKind::Other;
    FileIdentity identity;
    std::uint64_t links = 1; // names the file has
    bool readOnly = false;   // the owner write bit is clear (POSIX), the read-only attribute (Windows)
};

// An open file, closed when destroyed. Never inherited by child processes.
class File {
public:
    enum class Access { Read, ReadWrite };
    // Opens whatever is at `path` (a folder too, for facts()) without waiting for it: not for a
    // FIFO without a writer, and not long for a file another program holds (Windows retries for
    // about two seconds).
    static File open(const std::string& path, Access access);

    File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File& operator=(File&&) = delete;
    ~File();

    FileFacts facts() const;
    // Up to into.size() bytes; 0 at the end of the file.
    std::size_t read(std::span<std::uint8_t> into);
    void write(std::span<const std::uint8_t> bytes);
    void setModified(FileTime time);
    // Waits until what was written is on the disk.
    void flush();

private:
    friend class NewFile;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_; // a descriptor, or a Windows handle; -1 for none
};

// The file at `path`, links followed; nothing when there is none.
std::optional<FileFacts> factsAt(const std::string& path);

// True when `path` itself is a symbolic link (false also when nothing is there).
bool isSymbolicLink(const std::string& path);

// The file a symbolic link leads to, after every link on the way.
std::string resolveLinks(const std::string& path);

// Throws unless this process may write the file.
void checkWritable(const std::string& path);

// How the user makes a read-only file writable, for the refusal.
extern const char* const kReadOnlyHint;

// Where a rewrite lands: the path, its folder and its name, and how petran's own files beside it
// begin (their names are this and six characters). A file kept for the user, one that must not be
// removed as what a killed run left, is named with `keptPrefix` and six characters instead.
struct Place {
    std::string path;
    std::string folder;
    std::string name;
    std::string ownPrefix;
    std::string keptPrefix;
};

// Waits until this process holds the lock that serialises petran runs on the file at `place`,
// which may not exist yet (`exists` is what the caller found). Returns the lock and the file found
// there once it is held. Throws FileError.
struct Locked {
    TargetLock lock;
    FileIdentity found;
};
Locked lockFile(const Place& place, bool exists);

// Removes the files in `folder` whose names `isLeftover` accepts and that no live process holds
// (on POSIX only this user's regular files); returns their names. A folder that can't be read
// gives nothing.
std::vector<std::string> removeLeftovers(const std::string& folder,
                                         const std::function<bool(std::string_view)>& isLeftover);

// The new file of a rewrite, created exclusively in the target's folder: its name is the place's
// own prefix and six characters that make it a fresh name. On POSIX the folder is opened once and
// the file is created, renamed and removed through that descriptor, so a folder renamed meanwhile
// (or a link to it pointed elsewhere) still gets its new file removed. While it exists, a stop
// request (SIGINT, SIGTERM, SIGHUP; Ctrl+C, Ctrl+Break, a closed console) removes it, says so on
// standard error and ends the process with `interruptedStatus`; once it is in place, a stop
// request until the process ends says it came too late and ends the process with status 0.
// Destroying it removes it unless it was put in place.
class NewFile {
public:
    NewFile(const Place& place, int interruptedStatus);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    File& file();
    // Gives it what the old file had and the new one must keep, or for a new file (`old` empty) the
    // usual permissions. POSIX: owner, group and permission bits, where allowed, with notes when
    // not (throws FileError). Windows: nothing to do, the replacement keeps the old file's
    // attributes and access list, and a new file gets the folder's.
    void takeAccess(const std::optional<FileFacts>& old, const std::string& name, std::vector<std::string>& notes);
    // Puts it at the target: over the file there when `replacing`. Returns false, leaving the
    // target alone, when a file has appeared at the target meanwhile although not replacing, or
    // (Linux, where the file system can swap two names) when the file it replaced turns out not
    // to be `expected`: then the two are swapped back, and when that fails, that file stays under
    // a name made with the place's `keptPrefix` (FileError). Elsewhere the rename replaces what it
    // finds.
    bool putInPlace(const Place& target, bool replacing, const std::optional<FileIdentity>& expected);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Sets the process up before anything else. Standard output and error carry UTF-8 text: a Windows
// console shows it through its wide-character calls; anything else (a pipe, a file, any POSIX
// stream) gets the bytes unchanged. On POSIX a file size limit (ulimit -f) makes a write fail
// with an error the tool reports, instead of killing it with SIGXFSZ.
void prepareProcess();

// Standard error goes to a person's terminal or console.
bool standardErrorIsTerminal();

} // namespace petran::platform
