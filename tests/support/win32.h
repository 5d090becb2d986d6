#pragma once
// The tests' Windows helpers: text, handles and child processes. Only Windows test code includes
// this header.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

namespace quarnel::test::win32 {

// UTF-8 <-> UTF-16; text that is not valid throws std::runtime_error.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

// Closes a handle when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE);

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A pipe whose ends no child inherits unless it is handed them.
struct Pipe {
    Handle read;
    Handle write;
};
Pipe makePipe();

// The command line from which a C or C++ program's startup code gets back exactly `args`.
std::wstring commandLine(const std::string& program, const std::vector<std::string>& args);

struct ChildOptions {
    // The child's standard handles; none means the null device. The child gets copies of these
    // and no other handle of the test.
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
    DWORD creationFlags = 0;
    // A program with windows shows them; otherwise a console of its own stays out of sight.
    bool showWindow = false;
    // Variables set for the child, or, without a value, taken away.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

struct Child {
    Handle process;
    DWORD id = 0;
};
Child startProcess(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options);

// All a pipe gives until every writer has closed it.
std::string readAll(HANDLE pipe);

// The exit code once the process has ended.
DWORD waitForExit(HANDLE process);

// A window of process `pid` that shows `text`: a top-level window by its title when `parent` is
// null, else one of `parent`'s controls by the text it holds now (asked of the control itself:
// for another process's edit control GetWindowText gives only the text it was made with). Looks
// again until `limit` has passed; null when there is none.
HWND findWindow(DWORD pid, std::wstring_view text, HWND parent, std::chrono::milliseconds limit);

// Wine, which differs from Windows in places a test may have to skip.
bool runningUnderWine();

} // namespace quarnel::test::win32
