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

// Reads a regular file whole. A file larger than `maxSize` is refused before it is read.
std::vector<std::uint8_t> readFileBounded(const std::string& path, std::size_t maxSize);

// Where a rewrite will land: the file a path names after following symbolic links, checked to
// be a regular file the tool may replace (or a new file in an existing folder).
struct ReplaceTarget {
    std::string path; // the resolved file
    bool exists = false;
};

// Refuses what must not be replaced: not a regular file, or read-only. A file counts as read-only
// when its owner write bit is clear, even for root (who ignores permission bits), or when this
// process may not write it.
ReplaceTarget checkReplaceable(const std::string& userPath);

// Writes `bytes` to a new file beside the target and renames it over the target. The new file
// keeps the old one's permission bits (and owner, where allowed); a new file gets the usual
// 0666 less umask. Its modification time is made later than the old one's, also where the
// file system would otherwise store the same time. On failure the target is as it was.
void replaceFile(const ReplaceTarget& target, std::span<const std::uint8_t> bytes);

// Sets `fd`'s modification time past `previous` unless it already is, re-reading what the file
// system stored after each try (it may round to its own granularity).
void moveTimePast(int fd, const struct timespec& previous, const std::string& nameForMessages);

} // namespace petran
