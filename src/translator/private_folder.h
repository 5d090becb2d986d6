#pragma once
// Private folders for the extracted translator. Each run writes the translator into a folder of
// its own (mode 0700, unpredictable name) so that no other user can plant a link at its name or
// swap the file before it runs. The name carries the process id, for people looking at the folder.
//
// Whether a folder is still in use is told by a lock, not by the process id: the owner holds an
// advisory lock on the lock file inside for its whole life. Such a lock is seen by every process
// on the same file system whatever PID namespace it runs in (a container, a sandbox), and the
// kernel lets go of it however the owner ends, so a folder is stale exactly when its lock can be
// taken.
#include <sys/types.h>

#include <string>
#include <string_view>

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

    // Removes the translator, the lock file and the folder itself (if that leaves it empty), and
    // lets go of the lock.
    void Remove();

private:
    void Release();

    std::string m_path;
    int m_lock = -1;
};

// The id of the process that made the private folder called `name` (the id written in canonical
// decimal), or 0 when `name` is not the name of such a folder.
pid_t PrivateFolderOwner(std::string_view name);

// Removes from `parent` what ended runs left behind: in every folder named like a private folder
// that is a real folder (no link) of this user and whose lock can be taken, the translator and
// the lock file, and then the folder if nothing else is in it.
void RemoveStalePrivateFolders(const std::string& parent);
