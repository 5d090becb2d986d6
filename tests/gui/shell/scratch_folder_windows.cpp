#include "scratch_folder.h"

#include "translator/command_forms.h"
#include "translator/private_folder.h"

#include <windows.h>

namespace {

// Starts `argv` with its output thrown away; the process (and its handle) or nothing.
PROCESS_INFORMATION Start(const std::vector<std::string>& argv)
{
    std::vector<wxString> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(wxString::FromUTF8(argument));
    std::wstring line = WindowsCommandLine(arguments).ToStdWstring();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                   0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process{};
    // A name without a folder is looked for in PATH, as CreateProcess does with no program given.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        process = {};
    CloseHandle(nul);
    return process;
}

} // namespace

pid_t EndedProcessId()
{
    const PROCESS_INFORMATION process = Start({FAKE_TRANSLATOR_EXE});
    if (process.hProcess == nullptr)
        return 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<pid_t>(process.dwProcessId);
}

bool RunsToSuccess(std::vector<std::string> argv)
{
    const PROCESS_INFORMATION process = Start(argv);
    if (process.hProcess == nullptr)
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == 0;
}

bool LockIsFree(const std::string& folder)
{
    // A cleanup opens the lock file sharing nothing: only a file nobody holds opens so.
    const HANDLE lock = CreateFileW(FsPath(folder + kSeparator + kLockFileName).c_str(), GENERIC_READ | DELETE, 0,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (lock == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(lock);
    return true;
}

bool CreateNewFile(const std::string& path)
{
    const HANDLE file =
        CreateFileW(FsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}
