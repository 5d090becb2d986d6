#pragma once
// Private folders for the extracted translator. Each run writes the translator into a folder of
// its own (mode 0700, unpredictable name) so that no other user can plant a link at its name or
// swap the file before it runs. The name carries the process id, for people looking at the folder.
//
// Whether a folder is still in use is told by a lock, not by the process id: the owner holds a
// lock on the lock file inside for its whole life. On Linux that is an advisory lock, seen by every
// process on the same file system whatever PID namespace it runs in (a container, a sandbox); on
// Windows the owner keeps the file open without letting anyone else delete or write it, and process
// ids are soon reused. The system lets go of the lock however the owner ends, so a folder is stale
// exactly when its lock can be taken.
//
// On Windows the folder gets a security descriptor that grants only the current user (and names
// it as the owner) instead of mode 0700. Paths are UTF-8 on every system.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

class wxInputStream;

// The two files a private folder ever holds.
inline constexpr char kTranslatorFileName[] = "petran.exe";
inline constexpr char kLockFileName[] = "owner.lock";

// A private folder this run made, locked for as long as the object holds it.
class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder(); // lets go of the lock, leaves the folder
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes a new private folder inside `parent` and takes its lock. False when it can't (errno
    // tells why); a folder held before is let go of first.
    bool Create(const std::string& parent);

    bool IsHeld() const { return m_lock != -1; }
    const std::string& Path() const { return m_path; }

    // Writes `image` into the folder as the translator: a new file (never one that is there
    // already, never through a link) that only this user can run. Empty when that worked, else
    // why not, in one line.
    std::string WriteTranslator(wxInputStream& image);

    // Removes the translator, the lock file and the folder itself (if that leaves it empty), and
    // lets go of the lock.
    void Remove();

private:
    void Release();

    std::string m_path;
    std::intptr_t m_lock = -1; // the open lock file: a descriptor, or a handle on Windows
};

// Why the last call above failed, in the system's words (errno, or Windows' last error).
std::string LastErrorText();

// "quarnel-<owner>-": what every private folder of the process `owner` is called, before the six
// letters and digits that make it unpredictable.
std::string PrivateFolderNameStem(pid_t owner);

// A full name of a private folder of `owner`, its six characters made of `random`.
std::string PrivateFolderName(pid_t owner, std::uint64_t random);

// The id of the process that made the private folder called `name` (the id written in canonical
// decimal), or 0 when `name` is not the name of such a folder.
pid_t PrivateFolderOwner(std::string_view name);

// Removes from `parent` what ended runs left behind: in every folder named like a private folder
// that is a real folder (no link) of this user and whose lock can be taken, the translator and
// the lock file, and then the folder if nothing else is in it.
void RemoveStalePrivateFolders(const std::string& parent);
