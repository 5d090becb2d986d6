#pragma once
// Reading a user's file with a size bound, and replacing a file so that it is either wholly the
// old one or wholly the new one, with a modification time that visibly moves. The logic is shared;
// the system calls behind it are in platform.h.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace petran {

namespace platform {
class File;
}

// A file can't be read or written; the message names the file and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file at a path changed (or went) while the tool was working on it.
class FileChangedError : public FileError {
public:
    using FileError::FileError;
};

// A modification time since 1970-01-01 UTC. Windows keeps it in steps of 100 ns, most POSIX file
// systems in nanoseconds.
struct FileTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0; // 0 to 999,999,999
    auto operator<=>(const FileTime&) const = default;
};

// What tells one version of a file from another: which file it is, its size and its time, and on
// POSIX who owns it and its permission bits (a rewrite would otherwise undo another program's
// chmod or chown).
struct FileIdentity {
    bool exists = false;
    std::uint64_t volume = 0; // the device, or the volume's serial number
    std::uint64_t index = 0;  // the inode, or the file index on the volume
    std::uint64_t size = 0;
    FileTime modified;
    std::uint32_t owner = 0; // POSIX only, like the two below
    std::uint32_t group = 0;
    std::uint32_t permissions = 0;
    bool operator==(const FileIdentity& other) const;
};

// An allocator whose elements start out unset: a file's bytes are written by the read that fills
// them, so zeroing them first would be a wasted pass over the whole file.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(at)) U;
        else
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using FileBytes = std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>>;

// Reads a regular file whole. A file larger than `maxSize` is refused before it is read. When
// `identity` is given, it receives the identity of the file that was read.
FileBytes readFileBounded(const std::string& path, std::size_t maxSize, FileIdentity* identity = nullptr);

// Where a rewrite will land: the file a path names after following symbolic links, checked to
// be a regular file the tool may replace (or a new file in an existing folder).
struct ReplaceTarget {
    std::string path; // the resolved file
    bool exists = false;
    // The version that may be replaced, set by lockTarget; replaceFile refuses to put the new
    // file in place when the path holds anything else by then.
    std::optional<FileIdentity> expected;
};

// An advisory lock that serialises petran runs on one file, held until destroyed.
class TargetLock {
public:
    // A descriptor, or a Windows handle; -1 holds nothing.
    explicit TargetLock(std::intptr_t handle) : handle_(handle) {}
    ~TargetLock();
    TargetLock(TargetLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
    TargetLock& operator=(TargetLock&&) = delete;

private:
    std::intptr_t handle_;
};

// Waits until no other petran run works on the target (the file, or its name while the file does
// not exist yet), records the version found then in `target.expected`, and removes what runs
// killed outright left beside it (their temporary files). Notes for the user go to `notes`.
TargetLock lockTarget(ReplaceTarget& target, std::vector<std::string>& notes);

// Refuses what must not be replaced: not a regular file, or read-only. On POSIX a file counts as
// read-only when its owner write bit is clear, even for root (who ignores permission bits), or
// when this process may not write it; on Windows when it has the read-only attribute, or when this
// process may not write it.
ReplaceTarget checkReplaceable(const std::string& userPath);

// Writes `bytes` to a new file beside the target and puts it in place of the target. The new file
// keeps the old one's permission bits and owner where allowed (POSIX), or its attributes and
// access list (Windows); a new file gets the folder's usual permissions. Its modification time is
// made later than the old one's, also where the file system would otherwise store the same time.
// On failure the target is as it was. When `target.expected` is set and the path no longer holds
// that version, the newer file is left alone and FileChangedError is thrown. A stop request during
// the write (SIGINT, SIGTERM, SIGHUP; Ctrl+C, Ctrl+Break, a closed console) removes the new file
// and ends the process with status `interruptedStatus`; one that comes once the new file is in
// place, until the process ends, ends it with status 0, since the file has been rewritten. Another
// program's file that lands just before the rename and can't be put back is kept under a name of
// its own, given in the message. Returns notes for the user: other hard links that keep the old
// bytes, an owner that could not be kept.
std::vector<std::string> replaceFile(const ReplaceTarget& target, std::span<const std::uint8_t> bytes,
                                     int interruptedStatus = 4);

// Sets the open file's modification time past `previous` unless it already is, re-reading what
// the file system stored after each try (it may round to its own granularity).
void moveTimePast(platform::File& file, FileTime previous, const std::string& nameForMessages);

} // namespace petran
