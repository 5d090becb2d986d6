/*
 * Supplies the Windows side of the fake. It converts between UTF-8 and UTF-16 through petran's
 * helpers and works with times as 100 ns FILETIME ticks counted from 1601. RunWithOwnArguments
 * passes this process's raw command line on to a child, and wmain gets arguments and the steps
 * variable as wide text so that any script survives.
 */
#include "fake_translator.h"

#include "petran/wide_text.h"

#include <windows.h>

#include <cstdlib>

namespace fake {
namespace {

std::string Utf8(const wchar_t* wide)
{
    // Invalid UTF-16 is replaced rather than rejected; if conversion still fails, the result is an
    // empty string.
    return petran::utf8FromWide(wide, petran::InvalidText::Replace).value_or(std::string());
}

std::wstring Wide(const std::string& utf8)
{
    // Text that is not valid UTF-8 becomes an empty wide string, so calls that use it fail to find
    // the file.
    return petran::wideFromUtf8(utf8).value_or(std::wstring());
}

// 100 ns steps from 1601 to 1970.
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;

} // namespace

std::uint64_t ProcessId()
{
    return GetCurrentProcessId();
}

bool ModificationTime(const std::string& path, std::int64_t& seconds, std::int64_t& nanoseconds)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    // Joins the two 32-bit halves into ticks since 1601, then shifts them to count from 1970.
    const std::int64_t ticks = static_cast<std::int64_t>(
                                   std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 |
                                   data.ftLastWriteTime.dwLowDateTime) -
                               kEpochTicks;
    seconds = ticks / 10'000'000;
    // For example, 15,000,000 ticks after 1970 gives 1 second and 5,000,000 × 100 = 500,000,000
    // nanoseconds.
    nanoseconds = ticks % 10'000'000 * 100;
    return true;
}

bool SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds)
{
    // FILE_WRITE_ATTRIBUTES is all that SetFileTime needs, and FILE_FLAG_BACKUP_SEMANTICS lets a
    // folder be opened as well.
    const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // This is the reverse of ModificationTime; any nanoseconds below 100 are lost.
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds * 10'000'000 + nanoseconds / 100 + kEpochTicks);
    FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // Null creation and access times are left unchanged.
    const bool set = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return set;
}

int RunWithOwnArguments(const std::string& program, const std::vector<std::string>&)
{
    // This process's own command line after its program name goes on unchanged, so the program
    // reads exactly the arguments this one read.
    const wchar_t* rest = GetCommandLineW();
    // A quoted program name ends at the next quote; with no closing quote, nothing follows. An
    // unquoted name ends at the first space or tab. Either way, `rest` starts with the separator,
    // so it can be appended as it stands.
    if (*rest == L'"') {
        rest = wcschr(rest + 1, L'"');
        rest = rest ? rest + 1 : L"";
    } else {
        while (*rest && *rest != L' ' && *rest != L'\t')
            ++rest;
    }
    // The program is quoted so that a path with spaces stays a single argument.
    std::wstring line = L"\"" + Wide(program) + L"\"" + rest;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    // Waits with no time limit, so the status read next is the child's final one.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

} // namespace fake

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(fake::Utf8(argv[i]));
    const wchar_t* steps = _wgetenv(fake::Wide(fake::kStepsVariable).c_str());
    // When the variable is not set, there are no steps and the fake ends with status 0.
    return fake::Run(steps ? fake::Utf8(steps) : std::string(), arguments);
}
