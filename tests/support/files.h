#pragma once
// Files and folders for tests: a scratch folder of the test's own, whole-file reads and writes,
// and a snapshot of everything a failed run must leave alone. files.cpp holds what is the same
// everywhere, files_posix.cpp and files_windows.cpp the system calls.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarnel::test {

// A fresh folder under the system's temporary folder ("test-quarnel-...", a name the program's own
// clean-up of stale "quarnel-..." folders never matches), removed with everything in it (even when
// a test took away its write permission or made files in it read-only).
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

// A modification time, to the nanosecond (Windows keeps steps of 100 ns).
using FileTime = std::chrono::sys_time<std::chrono::nanoseconds>;
FileTime now();

// Everything about a file that a failed run must leave alone.
struct FileState {
    std::vector<std::uint8_t> bytes;
    FileTime modified;
    // The permission bits (POSIX), or the read-only, hidden and system attributes (Windows).
    std::uint32_t mode = 0;
};
FileState snapshot(const std::filesystem::path& path);
void setModificationTime(const std::filesystem::path& path, FileTime time);

} // namespace quarnel::test
