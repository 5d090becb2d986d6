#pragma once
// Reading a user's file with a size bound, and replacing a file so that it is either wholly the
// old one or wholly the new one, with a modification time that visibly moves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace petran {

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

// What tells one version of a file from another: which file it is, its size and its time.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    bool operator==(const FileIdentity& other) const;
};
FileIdentity identityOf(const struct stat& status);

// Reads a regular file whole. A file larger than `maxSize` is refused before it is read. When
// `identity` is given, it receives the identity of the file that was read.
std::vector<std::uint8_t> readFileBounded(const std::string& path, std::size_t maxSize,
                                          FileIdentity* identity = nullptr);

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
    explicit TargetLock(int fd) : fd_(fd) {}
    ~TargetLock();
    TargetLock(TargetLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
    TargetLock& operator=(TargetLock&&) = delete;

private:
    int fd_;
};

// Waits until no other petran run works on the target (the file, or its folder while the file does
// not exist yet), records the version found then in `target.expected`, and removes what runs
// killed outright left beside it (their temporary files). Notes for the user go to `notes`.
TargetLock lockTarget(ReplaceTarget& target, std::vector<std::string>& notes);

// Refuses what must not be replaced: not a regular file, or read-only. A file counts as read-only
// when its owner write bit is clear, even for root (who ignores permission bits), or when this
// process may not write it.
ReplaceTarget checkReplaceable(const std::string& userPath);

// Writes `bytes` to a new file beside the target and renames it over the target. The new file
// keeps the old one's permission bits (and owner, where allowed); a new file gets the usual
// 0666 less umask. Its modification time is made later than the old one's, also where the
// file system would otherwise store the same time. On failure the target is as it was. When
// `target.expected` is set and the path no longer holds that version, the newer file is left alone
// and FileChangedError is thrown. SIGINT, SIGTERM and SIGHUP during the write remove the new file
// and end the process with status `interruptedStatus`. Returns notes for the user: other hard
// links that keep the old bytes, an owner that could not be kept.
std::vector<std::string> replaceFile(const ReplaceTarget& target, std::span<const std::uint8_t> bytes,
                                     int interruptedStatus = 4);

// Sets `fd`'s modification time past `previous` unless it already is, re-reading what the file
// system stored after each try (it may round to its own granularity).
void moveTimePast(int fd, const struct timespec& previous, const std::string& nameForMessages);

} // namespace petran
