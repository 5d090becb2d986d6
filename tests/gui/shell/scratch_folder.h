#pragma once
// Small file-system helpers for the shell's tests: a folder of the test's own, removed with
// everything in it, and ways to look into folders and files. Paths are UTF-8 strings, with the
// system's own separator.
#include "support/files.h"

#include <wx/string.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/types.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class wxProcess;

inline constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// The path as the standard library takes it.
std::filesystem::path FsPath(const std::string& utf8);

// The shared scratch folder, with the path as the string the toolkit's calls take.
class ScratchFolder {
public:
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + kSeparator + name; }

private:
    quarnel::test::ScratchFolder m_folder;
    std::string m_path = Utf8(m_folder.path());
    static std::string Utf8(const std::filesystem::path& path);
};

// The names in `folder` (without "." and ".."), sorted; empty if it can't be read.
std::vector<std::string> Entries(const std::string& folder);

// The whole content of `path`, or an empty string if it can't be read.
std::string ReadBytes(const std::string& path);

void WriteBytes(const std::string& path, const std::string& bytes);

// The id of a process that has just ended (and been reaped), so no process has it right now.
// (scratch_folder_posix.cpp, scratch_folder_windows.cpp)
pid_t EndedProcessId();

// Sets or unsets environment variables for as long as it lives, then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // No value unsets the variable.
    void Set(const std::string& name, const std::optional<std::string>& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Whether the lock file of the private folder `folder` is free, as a cleanup would find it.
// (scratch_folder_posix.cpp, scratch_folder_windows.cpp)
bool LockIsFree(const std::string& folder);

// Makes the file `path`, which must not exist yet (not even as a link).
bool CreateNewFile(const std::string& path);

// Runs `argv` (a program without a slash in its name is looked for in PATH) with its output thrown
// away; true when it ends with status 0. (scratch_folder_posix.cpp, scratch_folder_windows.cpp)
bool RunsToSuccess(std::vector<std::string> argv);

// The program at `path` (the desktop program) started as its own process, with this process's
// environment changed by `overrides`; `process` takes its output and tells of its end. The process
// id, or 0 when it did not start.
long StartOnItsOwn(const char* path, wxProcess& process, const std::map<wxString, wxString>& overrides);

// Adds to `into` what the process started by StartOnItsOwn has written to its standard error so
// far. Read while waiting for its end: a pipe nobody reads fills up, and the program then hangs in
// its next write (a sanitizer's report at exit, say) instead of ending.
void TakeErrors(wxProcess& process, std::string& into);

// Polls `done` until it holds or `limit` has passed; false when it never held.
template <typename Condition>
bool WaitFor(Condition done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
