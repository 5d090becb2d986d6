#pragma once
// Helpers for the petran tests: scratch folders, file snapshots and running a child process.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace petran::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names in the folder, for spotting left-over temporary files.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Everything about a file that a failed run must leave alone.
struct FileState {
    std::vector<std::uint8_t> bytes;
    struct timespec modified {};
    mode_t mode = 0;
};
FileState snapshot(const std::filesystem::path& path);
bool sameTime(const struct timespec& a, const struct timespec& b);
bool isLater(const struct timespec& a, const struct timespec& b);
void setModificationTime(const std::filesystem::path& path, const struct timespec& time);

// A real image from the corpus, or nothing when the corpus is not there.
std::optional<std::filesystem::path> corpusFile(const std::string& relativePath);

struct ProcessResult {
    int status = -1; // exit status, or -1 when the child did not exit normally
    int signal = 0;  // the signal that ended it, if any
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::optional<uid_t> user;               // run as this user and group (needs root)
    std::optional<std::uint64_t> addressLimit; // RLIMIT_AS of the child, in bytes
    std::optional<std::uint64_t> fileSizeLimit; // RLIMIT_FSIZE: writes beyond it fail with EFBIG
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The unprivileged user for tests that need permission bits to count (root ignores them).
inline constexpr uid_t kNobody = 65534;

} // namespace petran::test
