/*
 * Wraps the Win32 calls the Windows tests use: UTF-8/UTF-16 conversion that throws on bad text, an
 * owning Handle, anonymous pipes, and startProcess. startProcess builds a quoted command line and,
 * when asked, a changed environment block, then starts a child with inheritable copies of its
 * standard handles. readAll and waitForExit then collect the child's output and exit code.
 * runningUnderWine looks for an export found only in Wine's ntdll, and findWindow polls one
 * process's windows for a given text. A mutex lets only one child be created at a time.
 */
#include "support/win32.h"

#include <cwctype>
#include <thread>
#include <mutex>
#include <stdexcept>

#include "petran/wide_text.h"
#include "petran/windows_command_line.h"

namespace quarnel::test::win32 {

std::wstring wide(std::string_view utf8Text)
{
    std::optional<std::wstring> text = petran::wideFromUtf8(utf8Text);
    if (!text)
        throw std::runtime_error("not valid UTF-8: " + std::string(utf8Text));
    return *text;
}

std::string utf8(std::wstring_view text)
{
    std::optional<std::string> converted = petran::utf8FromWide(text);
    if (!converted)
        throw std::runtime_error("not valid UTF-16 text");
    return *converted;
}

void Handle::reset(HANDLE handle)
{
    // The old handle is closed before the new one is stored, so the Handle never keeps a stale
    // handle open.
    if (valid())
        CloseHandle(handle_);
    handle_ = handle;
}

Pipe makePipe()
{
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Null security attributes make both ends non-inheritable. startProcess hands the child
    // inheritable duplicates instead.
    if (!CreatePipe(&read, &write, nullptr, 0))
        throw std::runtime_error("cannot make a pipe");
    return Pipe{Handle(read), Handle(write)};
}

std::wstring commandLine(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::wstring> arguments{wide(program)};
    for (const std::string& arg : args)
        arguments.push_back(wide(arg));
    // Quoting is left to petran::windowsCommandLine so that the child's parser gets back each
    // argument as given.
    return petran::windowsCommandLine(arguments);
}

namespace {

// Handles are made inheritable only while a child is being created, one child at a time, so that
// no child gets another's pipe (which would keep it from ever reaching its end).
std::mutex gStarting;

bool sameName(std::wstring_view entry, const std::wstring& name)
{
    // Matches an entry of the form NAME=value when the name equals name, ignoring case. "Path=x"
    // matches "PATH", but "PATHEXT=x" does not, because the character after the name is not '='.
    if (entry.size() <= name.size() || entry[name.size()] != L'=')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::towupper(entry[i]) != std::towupper(name[i]))
            return false;
    return true;
}

std::wstring environmentBlock(const ChildOptions& options)
{
    std::vector<std::wstring> entries;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings ended by an empty one, so the walk stops at
    // the first empty string.
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1)
        entries.emplace_back(entry);
    FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : options.environment) {
        const std::wstring wideName = wide(name);
        // Every entry with this name, in any letter case, is removed. A null value leaves the
        // variable unset, and any other value adds it back with the new text.
        std::erase_if(entries, [&](const std::wstring& entry) { return sameName(entry, wideName); });
        if (value)
            entries.push_back(wideName + L"=" + wide(*value));
    }
    std::wstring block;
    for (const std::wstring& entry : entries)
        block += entry + L'\0';
    // A zero ends each entry and one more zero ends the block, the layout CreateProcessW expects
    // with CREATE_UNICODE_ENVIRONMENT.
    return block + L'\0';
}

Handle inheritableCopy(HANDLE handle)
{
    HANDLE copy = nullptr;
    // The duplicate is inheritable and has the same access. The original handle stays
    // non-inheritable, and the returned Handle closes the copy.
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        throw std::runtime_error("cannot hand a handle to the child");
    return Handle(copy);
}

} // namespace

Child startProcess(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options)
{
    // Any standard handle the options leave null falls back to the NUL device.
    const Handle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    std::wstring line = commandLine(program, args);
    // With no changes asked for, the environment stays empty and the child inherits this process's
    // environment.
    std::wstring environment = options.environment.empty() ? std::wstring() : environmentBlock(options);

    // The guard is declared before the inheritable copies, so it is released only after they are
    // closed on return. Another thread's CreateProcessW can therefore never inherit them.
    const std::lock_guard<std::mutex> starting(gStarting);
    const Handle input = inheritableCopy(options.input != nullptr ? options.input : nul.get());
    const Handle output = inheritableCopy(options.output != nullptr ? options.output : nul.get());
    const Handle error = inheritableCopy(options.error != nullptr ? options.error : nul.get());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    if (!options.showWindow) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE; // a console of its own stays out of sight
    }
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = error.get();
    PROCESS_INFORMATION created{};
    const DWORD flags = options.creationFlags | (environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT);
    // Passing TRUE hands every inheritable handle in this process to the child, which is why the
    // copies exist only under the lock.
    if (!CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        environment.empty() ? nullptr : environment.data(), nullptr, &startup, &created))
        throw std::runtime_error("cannot start " + program + " (Windows error " + std::to_string(GetLastError()) + ")");
    // The thread handle is not needed. Closing it leaves only the process handle, which the
    // returned Child owns.
    CloseHandle(created.hThread);
    return Child{Handle(created.hProcess), created.dwProcessId};
}

std::string readAll(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    // ReadFile fails once every write end of the pipe is closed, which ends the loop. The caller
    // must close its own write end first or this never returns.
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

DWORD waitForExit(HANDLE process)
{
    // Waits with no time limit, so the code read afterwards is the process's final exit code.
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

bool runningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports wine_get_version, and the Windows ntdll does not.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

struct WindowSearch {
    DWORD pid;
    std::wstring_view text;
    bool child;
    HWND found = nullptr;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Returning TRUE moves on to the next window.
    if (owner != search.pid)
        return TRUE;
    wchar_t text[1024] = {};
    if (search.child) {
        DWORD_PTR length = 0;
        // Child windows such as controls are asked through WM_GETTEXT, which can read another
        // process's control text. The 2-second timeout with SMTO_ABORTIFHUNG keeps a hung window
        // from blocking the search.
        SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                            &length);
    } else {
        GetWindowTextW(window, text, 1024);
    }
    // An exact, case-sensitive comparison with the zero-terminated text. Returning FALSE stops the
    // enumeration at the first match.
    if (search.text != text)
        return TRUE;
    search.found = window;
    return FALSE;
}

} // namespace

HWND findWindow(DWORD pid, std::wstring_view text, HWND parent, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A fresh search on each pass. With a parent, only that parent's descendants are searched;
        // without one, top-level windows are.
        WindowSearch search{pid, text, parent != nullptr};
        if (parent)
            EnumChildWindows(parent, matchWindow, reinterpret_cast<LPARAM>(&search));
        else
            EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
        // The check comes after each pass, so even a zero limit gets one pass. Once the limit
        // passes without a match, nullptr is returned.
        if (search.found || std::chrono::steady_clock::now() >= until)
            return search.found;
        // Windows of a starting child may not exist yet, so the search polls every 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace quarnel::test::win32
