#pragma once
// Files and folders for tests: a scratch folder of the test's own, whole-file reads and writes,
// and a snapshot of everything a failed run must leave alone.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace quarnel::test {

// A fresh folder under the system's temporary folder ("test-quarnel-...", a name the program's own
// clean-up of stale "quarnel-..." folders never matches), removed with everything in it (even when
// a test took away its write permission).
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names in the folder, sorted, for spotting left-over temporary files.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

// Throw std::runtime_error when the file can't be read or written, so a test fails plainly.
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

} // namespace quarnel::test
