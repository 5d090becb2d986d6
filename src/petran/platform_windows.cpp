// The Windows calls behind petran's file layer: wide-character paths, share modes, a lock file,
// ReplaceFileW, and a console handler for Ctrl+C.
#include "petran/platform.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <streambuf>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "petran/message_text.h"
#include "petran/wide_text.h"

namespace petran::platform {
namespace {

// ---- Reasons in words ------------------------------------------------------------------------

// The errors users meet most, in short words of our own; the rest as the system words them.
struct Reason {
    DWORD code;
    const char* text;
};
constexpr std::array<Reason, 20> kReasons{{
    {ERROR_FILE_NOT_FOUND, "No such file or folder"},
    {ERROR_PATH_NOT_FOUND, "No such file or folder"},
    {ERROR_ACCESS_DENIED, "Access is denied"},
    {ERROR_SHARING_VIOLATION, "Another program is using it and does not let others in"},
    {ERROR_LOCK_VIOLATION, "Another program has locked part of it"},
    {ERROR_DELETE_PENDING, "It is being deleted"},
    {ERROR_WRITE_PROTECT, "The disk is write-protected"},
    {ERROR_NOT_READY, "The drive is not ready"},
    {ERROR_DISK_FULL, "The disk is full"},
    {ERROR_HANDLE_DISK_FULL, "The disk is full"},
    {ERROR_INVALID_NAME, "The name is not valid on Windows"},
    {ERROR_FILENAME_EXCED_RANGE, "The name is too long"},
    {ERROR_FILE_EXISTS, "A file of that name already exists"},
    {ERROR_ALREADY_EXISTS, "A file of that name already exists"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory"},
    {ERROR_OUTOFMEMORY, "Not enough memory"},
    {ERROR_BAD_NETPATH, "The network path was not found"},
    {ERROR_UNABLE_TO_REMOVE_REPLACED, "The old file could not be removed; another program is probably using it"},
    {225, "A virus scanner refused it (it reports a virus or unwanted software)"}, // ERROR_VIRUS_INFECTED
    {226, "A virus scanner refused it and deleted it"},                            // ERROR_VIRUS_DELETED
}};

std::string reasonFor(DWORD error)
{
    for (const Reason& reason : kReasons)
        if (reason.code == error)
            return reason.text;
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0)
        text = utf8FromWide(std::wstring_view(buffer, length), InvalidText::Replace).value_or("");
    LocalFree(buffer);
    // The system's sentences end in a full stop and a line break; ours do not.
    while (!text.empty() && (text.back() == '.' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    if (text.empty())
        return "Windows gave no reason (error " + std::to_string(error) + ")";
    return text + " (Windows error " + std::to_string(error) + ")";
}

// An access refusal that only says the file is on its way out (NTSTATUS STATUS_DELETE_PENDING,
// which the Win32 layer reports as "access denied").
constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);

LONG lastNtStatus()
{
    using Getter = LONG(WINAPI*)();
    static const Getter getter = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll == nullptr
                   ? nullptr
                   : reinterpret_cast<Getter>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetLastNtStatus")));
    }();
    return getter != nullptr ? getter() : 0;
}

// The last error, with a refusal because of a pending delete told apart from a real one.
DWORD lastError()
{
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && lastNtStatus() == kStatusDeletePending)
        return ERROR_DELETE_PENDING;
    return error;
}

SystemError systemError(DWORD error)
{
    return SystemError(reasonFor(error));
}

// ---- Paths and handles -----------------------------------------------------------------------

std::wstring fullPath(const std::wstring& path)
{
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    for (;;) {
        if (size == 0)
            throw systemError(GetLastError());
        std::wstring full(size, L'\0');
        const DWORD used = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
        if (used < size) {
            full.resize(used);
            return full;
        }
        size = used;
    }
}

// The one place a path becomes UTF-16. A long path, or one a call needs whole (ReplaceFileW does
// not take relative ones everywhere), is made absolute; a long one also gets the \\?\ form, which
// lifts the old 260-character limit.
enum class PathForm { AsGiven, Full };
std::wstring nativePath(const std::string& path, PathForm form = PathForm::AsGiven)
{
    std::optional<std::wstring> wide = wideFromUtf8(path);
    if (!wide)
        throw SystemError("the name is not valid UTF-8 text");
    constexpr std::size_t kShortEnough = 240; // leaves room for a temporary name beside it
    const bool extended = wide->starts_with(L"\\\\?\\");
    if (extended || (form == PathForm::AsGiven && wide->size() < kShortEnough))
        return *wide;
    std::wstring full = fullPath(*wide);
    if (full.size() < kShortEnough)
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// `name` in `folder`, joined with a backslash: a \\?\ path takes no other separator and is not
// tidied up, so a folder that already ends in one (a drive's root) gets no second.
std::string inFolder(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder + name;
    return folder + "\\" + name;
}

// What GetFinalPathNameByHandleW gives, without the \\?\ that users never type.
std::wstring withoutExtendedPrefix(std::wstring path)
{
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\") && path.size() >= 6 && path[5] == L':')
        return path.substr(4);
    return path;
}

std::string utf8Path(const std::wstring& path)
{
    std::optional<std::string> utf8 = utf8FromWide(path);
    if (!utf8)
        throw SystemError("the name is not valid Unicode text");
    return *utf8;
}

HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

std::intptr_t valueOf(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Virus scanners, indexers and backup programs open a file for a moment without sharing it;
// waiting a little outlasts most of them.
constexpr ULONGLONG kBusyMilliseconds = 2000;

bool isBusy(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_DELETE_PENDING ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Repeats `attempt` (which returns ERROR_SUCCESS or why it failed) while the file is busy, for
// about two seconds at most; returns the last answer.
template <typename Attempt>
DWORD retryWhileBusy(Attempt attempt)
{
    const ULONGLONG end = GetTickCount64() + kBusyMilliseconds;
    for (DWORD pause = 10;; pause = std::min<DWORD>(pause * 2, 250)) {
        const DWORD error = attempt();
        if (error == ERROR_SUCCESS || !isBusy(error) || GetTickCount64() >= end)
            return error;
        Sleep(pause);
    }
}

bool isMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opens `path` with CreateFileW, retrying while another program holds it. Nothing when there is
// no such file; any other failure throws its reason.
std::optional<HANDLE> openIfThere(const std::wstring& path, DWORD access, DWORD flags)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    const DWORD error = retryWhileBusy([&] {
        handle = CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
        return handle == INVALID_HANDLE_VALUE ? lastError() : ERROR_SUCCESS;
    });
    if (error == ERROR_SUCCESS)
        return handle;
    if (isMissing(error))
        return std::nullopt;
    throw systemError(error);
}

HANDLE openPath(const std::wstring& path, DWORD access, DWORD flags)
{
    if (const std::optional<HANDLE> handle = openIfThere(path, access, flags))
        return *handle;
    throw systemError(ERROR_FILE_NOT_FOUND);
}

// ---- Times -----------------------------------------------------------------------------------

// FILETIME counts 100 ns steps since 1601-01-01.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

FileTime fromFileTime(const FILETIME& time)
{
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return FileTime{static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970,
                    static_cast<std::int32_t>(ticks % kTicksPerSecond) * 100};
}

FILETIME toFileTime(FileTime time)
{
    // Nanoseconds round up to the next step, so a later time never rounds back to an earlier one.
    const std::int64_t seconds = std::max<std::int64_t>(time.seconds + kSecondsFrom1601To1970, 0);
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * kTicksPerSecond +
                                static_cast<std::uint64_t>((time.nanoseconds + 99) / 100);
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

// ---- Stop requests ---------------------------------------------------------------------------

// What the console's stop handler finds: the new file while it exists (open, or closed just
// before it is moved), and whether it has been put in place. Changed only under gStopLock, so the
// handler never sees half a state.
SRWLOCK gStopLock = SRWLOCK_INIT;
HANDLE gNewFile = INVALID_HANDLE_VALUE;
std::wstring gNewFilePath;
bool gReplaced = false;
int gInterruptedStatus = 4;

class StopLockHeld {
public:
    StopLockHeld() { AcquireSRWLockExclusive(&gStopLock); }
    ~StopLockHeld() { ReleaseSRWLockExclusive(&gStopLock); }
    StopLockHeld(const StopLockHeld&) = delete;
    StopLockHeld& operator=(const StopLockHeld&) = delete;
};

// Runs on a thread of its own. The lock is never given back: the process ends here.
BOOL WINAPI removeNewFileAndExit(DWORD)
{
    AcquireSRWLockExclusive(&gStopLock);
    DWORD written = 0;
    if (gReplaced) {
        // The file is rewritten: the run has done what it was asked, however late the request.
        static constexpr std::string_view kLate = "petran: the stop request came after the new file was put in place; "
                                                  "the file is rewritten\n";
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLate.data(), static_cast<DWORD>(kLate.size()), &written, nullptr);
        TerminateProcess(GetCurrentProcess(), 0);
        return TRUE;
    }
    if (gNewFile != INVALID_HANDLE_VALUE) {
        // The file goes when its handle closes, which ending the process does.
        FILE_DISPOSITION_INFO gone{TRUE};
        SetFileInformationByHandle(gNewFile, FileDispositionInfo, &gone, sizeof gone);
    } else if (!gNewFilePath.empty()) {
        DeleteFileW(gNewFilePath.c_str());
    }
    static constexpr std::string_view kNothing =
        "petran: interrupted (Ctrl+C, Ctrl+Break or the console closed); nothing was written\n";
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kNothing.data(), static_cast<DWORD>(kNothing.size()), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(gInterruptedStatus));
    return TRUE;
}

// The handler, for as long as a new file may exist, and once it is in place until the process
// ends: the run has done its work then, and a stop request ends it with status 0.
class StopHandler {
public:
    explicit StopHandler(int status)
    {
        {
            const StopLockHeld held;
            gInterruptedStatus = status;
            gReplaced = false;
        }
        SetConsoleCtrlHandler(removeNewFileAndExit, TRUE);
    }
    ~StopHandler()
    {
        bool replaced = false;
        {
            const StopLockHeld held;
            replaced = gReplaced;
        }
        if (!replaced)
            SetConsoleCtrlHandler(removeNewFileAndExit, FALSE);
    }
    StopHandler(const StopHandler&) = delete;
    StopHandler& operator=(const StopHandler&) = delete;
};

std::wstring randomSuffix()
{
    static constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 generator(std::random_device{}() ^ GetCurrentProcessId() ^
                                  static_cast<unsigned>(GetTickCount64()));
    std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
    std::wstring suffix;
    for (int i = 0; i < 6; ++i)
        suffix += static_cast<wchar_t>(kCharacters[pick(generator)]);
    return suffix;
}

// ---- Standard streams ------------------------------------------------------------------------

// Shows UTF-8 text on a console through WriteConsoleW, which does not depend on the console's
// code page. A sequence cut between two writes waits for its end.
class ConsoleBuffer : public std::streambuf {
public:
    ConsoleBuffer(std::ostream& stream, HANDLE console) : stream_(stream), console_(console)
    {
        previous_ = stream_.rdbuf(this);
    }
    ~ConsoleBuffer() override
    {
        sync();
        stream_.rdbuf(previous_);
    }
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_ += traits_type::to_char_type(c);
            if (pending_.size() >= 4096)
                sync();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= 4096)
            sync();
        return count;
    }
    int sync() override
    {
        const std::size_t complete = completeLength(pending_);
        const std::wstring wide =
            wideFromUtf8(std::string_view(pending_).substr(0, complete), InvalidText::Replace).value_or(L"");
        pending_.erase(0, complete);
        for (std::size_t done = 0; done < wide.size();) {
            std::size_t chunk = std::min<std::size_t>(wide.size() - done, 8192);
            if (chunk > 1 && done + chunk < wide.size() && IS_HIGH_SURROGATE(wide[done + chunk - 1]))
                --chunk; // a surrogate pair stays together
            DWORD written = 0;
            if (!WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(chunk), &written, nullptr) ||
                written == 0)
                return -1;
            done += written;
        }
        return 0;
    }

private:
    // The length of `text` without a UTF-8 sequence that is still missing bytes at its end.
    static std::size_t completeLength(const std::string& text)
    {
        for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
            const auto byte = static_cast<unsigned char>(text[text.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for the lead byte
            const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return needed > back ? text.size() - back : text.size();
        }
        return text.size();
    }

    std::ostream& stream_;
    HANDLE console_;
    std::streambuf* previous_ = nullptr;
    std::string pending_;
};

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

FileFacts factsOf(HANDLE handle)
{
    FileFacts facts;
    // A console, a pipe or a device (CON, NUL, \\.\pipe\...) is not a file petran works on.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        facts.identity.exists = true;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        throw systemError(GetLastError());
    facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    facts.identity =
        FileIdentity{true, info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                     (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, fromFileTime(info.ftLastWriteTime)};
    facts.links = info.nNumberOfLinks;
    facts.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return facts;
}

} // namespace

const char* const kReadOnlyHint = "clear its read-only attribute to change it";

// ---- Files -----------------------------------------------------------------------------------

File File::open(const std::string& path, Access access)
{
    // Backup semantics open a folder too, so that it is reported as one.
    const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    return File(valueOf(openPath(nativePath(path), rights, FILE_FLAG_BACKUP_SEMANTICS)));
}

File::~File()
{
    if (handle_ != -1)
        CloseHandle(handleOf(handle_));
}

FileFacts File::facts() const
{
    return factsOf(handleOf(handle_));
}

std::size_t File::read(std::span<std::uint8_t> into)
{
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    if (!ReadFile(handleOf(handle_), into.data(), wanted, &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
            return 0;
        throw systemError(error);
    }
    return got;
}

void File::write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handleOf(handle_), bytes.data(), chunk, &written, nullptr))
            throw systemError(GetLastError());
        bytes = bytes.subspan(written);
    }
}

void File::setModified(FileTime time)
{
    const FILETIME lastWrite = toFileTime(time);
    if (!SetFileTime(handleOf(handle_), nullptr, nullptr, &lastWrite))
        throw systemError(GetLastError());
}

void File::flush()
{
    if (!FlushFileBuffers(handleOf(handle_)))
        throw systemError(GetLastError());
}

std::optional<FileFacts> factsAt(const std::string& path)
{
    // Asking for attributes only is never refused for sharing; a file being deleted is waited for.
    const std::optional<HANDLE> handle =
        openIfThere(nativePath(path), FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle)
        return std::nullopt;
    const Handle file(*handle);
    return factsOf(file.get());
}

bool isSymbolicLink(const std::string& path)
{
    const std::optional<HANDLE> handle =
        openIfThere(nativePath(path), FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!handle)
        return false;
    const Handle link(*handle);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileType(link.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag))
        return false;
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
}

std::string resolveLinks(const std::string& path)
{
    const Handle file(openPath(nativePath(path), FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS));
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file.get(), resolved.data(), static_cast<DWORD>(resolved.size()), 0);
        if (length == 0)
            throw systemError(GetLastError());
        if (length < resolved.size()) {
            resolved.resize(length);
            return utf8Path(withoutExtendedPrefix(resolved));
        }
        resolved.resize(length);
    }
}

void checkWritable(const std::string& path)
{
    const Handle file(openPath(nativePath(path), FILE_WRITE_DATA, 0));
}

// ---- The lock --------------------------------------------------------------------------------

// Runs on one file take turns through a lock file beside it, "<ownPrefix>lock": every run opens
// it, LockFileEx makes them take turns, and the system deletes it once the last run has let go
// (also a run that was killed). The target itself can't carry the lock: a run waiting for it
// would hold the target open, and Windows does not replace a file that is open.
Locked lockFile(const Place& place, bool)
{
    if (place.name.find(':') != std::string::npos)
        throw FileError(petran::quoted(place.name) + " names a stream of another file (after the ':'), which petran "
                                                     "does not write");
    const std::wstring lockPath = nativePath(inFolder(place.folder, place.ownPrefix + "lock"));
    ULONGLONG busyUntil = 0;
    for (;;) {
        HANDLE handle = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // The last run has just let go of it, and it is being deleted.
            const DWORD error = lastError();
            if (busyUntil == 0)
                busyUntil = GetTickCount64() + kBusyMilliseconds;
            if (isBusy(error) && GetTickCount64() < busyUntil) {
                Sleep(10);
                continue;
            }
            throw FileError("cannot create a new file in the folder " + petran::quoted(place.folder) + " to replace " +
                            petran::quoted(place.name) + ": " + reasonFor(error));
        }
        busyUntil = 0;
        TargetLock lock(valueOf(handle));
        OVERLAPPED start{};
        if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &start))
            throw FileError("cannot lock " + petran::quoted(place.path) + ": " + reasonFor(GetLastError()));
        // Only the lock file that still has the name counts: the one locked here may have been
        // given up by everybody else meanwhile, and a later run may have made a new one.
        BY_HANDLE_FILE_INFORMATION locked{}, named{};
        HANDLE current =
            CreateFileW(lockPath.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        const Handle currentFile(current);
        if (!currentFile.valid() || !GetFileInformationByHandle(handle, &locked) ||
            !GetFileInformationByHandle(current, &named) || locked.nFileIndexHigh != named.nFileIndexHigh ||
            locked.nFileIndexLow != named.nFileIndexLow || locked.dwVolumeSerialNumber != named.dwVolumeSerialNumber)
            continue;
        std::optional<FileFacts> found;
        try {
            found = factsAt(place.path);
        } catch (const SystemError& error) {
            throw FileError("cannot use " + petran::quoted(place.path) + ": " + error.what());
        }
        return Locked{std::move(lock), found ? found->identity : FileIdentity{}};
    }
}

std::vector<std::string> removeLeftovers(const std::string& folder,
                                         const std::function<bool(std::string_view)>& isLeftover)
{
    std::vector<std::string> removed;
    std::wstring prefix;
    try {
        prefix = nativePath(inFolder(folder, ""));
    } catch (const SystemError&) {
        return removed;
    }
    WIN32_FIND_DATAW entry{};
    HANDLE search =
        FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return removed;
    do {
        const std::optional<std::string> name = utf8FromWide(entry.cFileName);
        if (!name || !isLeftover(*name) ||
            (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        // A live run holds its file open without letting others delete it.
        if (DeleteFileW((prefix + entry.cFileName).c_str()))
            removed.push_back(*name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return removed;
}

// ---- The new file ----------------------------------------------------------------------------

struct NewFile::State {
    explicit State(int status) : handler(status) {}
    StopHandler handler; // first in, last out: it outlives the file
    std::wstring path;
    std::optional<File> file;
    bool placed = false;
    bool keep = false; // the new file holds the only copy of the data
};

NewFile::NewFile(const Place& place, int interruptedStatus) : state_(std::make_unique<State>(interruptedStatus))
{
    const std::wstring prefix = nativePath(inFolder(place.folder, place.ownPrefix), PathForm::Full);
    for (int attempt = 0;; ++attempt) {
        const std::wstring path = prefix + randomSuffix();
        const StopLockHeld held;
        // Not shared for writing or deleting: a later run sees that it belongs to a live process.
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            state_->path = path;
            state_->file.emplace(File(valueOf(handle)));
            gNewFile = handle;
            gNewFilePath = path;
            return;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)
            throw systemError(error);
    }
}

NewFile::~NewFile()
{
    if (state_->path.empty())
        return;
    const StopLockHeld held;
    gNewFile = INVALID_HANDLE_VALUE;
    gNewFilePath.clear();
    state_->file.reset();
    if (!state_->placed && !state_->keep)
        DeleteFileW(state_->path.c_str());
}

File& NewFile::file()
{
    return *state_->file;
}

void NewFile::takeAccess(const std::optional<FileFacts>&, const std::string&, std::vector<std::string>&)
{}

bool NewFile::putInPlace(const Place& target, bool replacing, const std::optional<FileIdentity>&)
{
    {
        // ReplaceFileW opens the new file itself; from here a stop request deletes it by name.
        const StopLockHeld held;
        gNewFile = INVALID_HANDLE_VALUE;
        state_->file.reset();
    }
    const std::wstring to = nativePath(target.path, PathForm::Full);
    const std::wstring& from = state_->path;
    const auto placed = [&] {
        state_->placed = true;
        gNewFilePath.clear();
        gReplaced = true;
    };
    const DWORD error = retryWhileBusy([&]() -> DWORD {
        if (replacing) {
            // Not while another program holds the old file so that it can't be deleted: a failed
            // ReplaceFileW may leave work files of its own behind (Wine's does).
            const Handle old(
                CreateFileW(to.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
            if (!old.valid())
                return lastError();
        }
        const StopLockHeld held;
        // ReplaceFileW keeps the old file's attributes and access list. A new name is only taken
        // while it is free: a file that appeared meanwhile is another program's, and stays.
        const BOOL done = replacing ? ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                                   nullptr, nullptr)
                                    : MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
        if (!done)
            return lastError();
        placed();
        return ERROR_SUCCESS;
    });
    if (error == ERROR_SUCCESS)
        return true;
    if (!replacing && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return false;
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The old file is gone and the new one was not moved: finish the move, or keep the new file
        // where it is, since it is now the only copy.
        const StopLockHeld held;
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
            placed();
            return true;
        }
        const DWORD why = GetLastError();
        state_->keep = true;
        gNewFilePath.clear();
        // The new file is the only copy now: a name of its own keeps a later run from removing it
        // as what a killed run left.
        std::wstring kept = from;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring name =
                nativePath(target.folder + "/" + target.keptPrefix, PathForm::Full) + randomSuffix();
            if (MoveFileExW(from.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
                kept = name;
                break;
            }
            if (const DWORD taken = GetLastError(); taken != ERROR_ALREADY_EXISTS && taken != ERROR_FILE_EXISTS)
                break;
        }
        throw SystemError(reasonFor(why) + "; the old file is gone, the new one is kept as " +
                          petran::quoted(utf8Path(kept)));
    }
    throw systemError(error);
}

void prepareProcess()
{
    // Buffers live until the end of the process and give the streams back before they go.
    static std::optional<ConsoleBuffer> out, err;
    const HANDLE outHandle = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE errHandle = GetStdHandle(STD_ERROR_HANDLE);
    if (isConsole(outHandle))
        out.emplace(std::cout, outHandle);
    else
        _setmode(_fileno(stdout), _O_BINARY); // UTF-8 bytes as they are, lines ending in \n
    if (isConsole(errHandle))
        err.emplace(std::cerr, errHandle);
    else
        _setmode(_fileno(stderr), _O_BINARY);
}

bool standardErrorIsTerminal()
{
    return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

} // namespace petran::platform

namespace petran {

TargetLock::~TargetLock()
{
    if (handle_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

} // namespace petran
