#include "translator/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::string_view kPrefix = "quarnel-";
constexpr std::size_t kRandomLength = 6; // mkdtemp's XXXXXX

bool IsRandomPart(std::string_view text)
{
    if (text.size() != kRandomLength)
        return false;
    for (const char c : text) {
        const bool alphanumeric =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric)
            return false;
    }
    return true;
}

bool ProcessIsGone(pid_t pid)
{
    return kill(pid, 0) == -1 && errno == ESRCH;
}

// Removes the entries of the open folder `folder` that are not folders themselves; a private
// folder only ever holds the translator.
void RemoveFilesIn(int folder)
{
    const int listing = dup(folder);
    if (listing == -1)
        return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : names)
        unlinkat(folder, name.c_str(), 0);
}

} // namespace

std::string CreatePrivateFolder(const std::string& parent)
{
    std::string path = parent;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kPrefix;
    path += std::to_string(getpid());
    path += "-XXXXXX";
    if (mkdtemp(path.data()) == nullptr)
        return {};
    chmod(path.c_str(), 0700); // mkdtemp's mode is subject to the umask
    return path;
}

pid_t PrivateFolderOwner(std::string_view name)
{
    if (!name.starts_with(kPrefix))
        return 0;
    name.remove_prefix(kPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || !IsRandomPart(name.substr(dash + 1)))
        return 0;
    const std::string_view digits = name.substr(0, dash);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
        return 0;
    return pid;
}

void RemoveStalePrivateFolders(const std::string& parent)
{
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr)
        return;
    const int parentFd = dirfd(dir);
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const pid_t owner = PrivateFolderOwner(entry->d_name);
        if (owner == 0 || owner == getpid())
            continue;
        struct stat info {};
        if (fstatat(parentFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode) && info.st_uid == getuid() && ProcessIsGone(owner))
            stale.emplace_back(entry->d_name);
    }
    for (const std::string& name : stale) {
        // Opened without following links, and checked again once open, so a folder swapped
        // for something else after the listing is left alone.
        const int folder =
            openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder == -1)
            continue;
        struct stat info {};
        if (fstat(folder, &info) == 0 && info.st_uid == getuid()) {
            RemoveFilesIn(folder);
            unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        }
        close(folder);
    }
    closedir(dir);
}
