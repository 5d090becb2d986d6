// The Windows calls behind the test file helpers.
#include "support/files.h"

#include <random>
#include <stdexcept>

#include <windows.h>

namespace quarnel::test {
namespace {

// FILETIME counts 100 ns steps since 1601-01-01.
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

FileTime fromFileTime(const FILETIME& time)
{
    // Joins the two 32-bit halves into one count of 100 ns ticks.
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    // Moving to the Unix epoch and multiplying by 100 gives nanoseconds, so a tick count equal to
    // kTicksFrom1601To1970 becomes time zero.
    return FileTime(std::chrono::nanoseconds((ticks - kTicksFrom1601To1970) * 100));
}

FILETIME toFileTime(FileTime time)
{
    // The division truncates the sub-100 ns part, so a time that goes to FILETIME and back can
    // lose up to 99 ns.
    const auto ticks = static_cast<std::uint64_t>(time.time_since_epoch().count() / 100 + kTicksFrom1601To1970);
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

HANDLE openForAttributes(const std::filesystem::path& path, DWORD access)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets this open folders as well as files. Sharing read, write and
    // delete keeps this handle from blocking anyone else who has the file open.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    // A random name can clash with an existing folder. create_directory then returns false, and
    // another name is tried, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("test-quarnel-" + std::to_string(random() % 1'000'000'000));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

ScratchFolder::~ScratchFolder()
{
    // Windows does not delete a read-only file.
    std::error_code ignored;
    // The error-code overloads keep the walk from throwing inside the destructor. The read-only
    // bit is cleared on every entry before anything is removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        const DWORD attributes = GetFileAttributesW(it->path().c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            SetFileAttributesW(it->path().c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    std::filesystem::remove_all(path_, ignored);
}

FileState snapshot(const std::filesystem::path& path)
{
    // Asks only for read-attributes access, which is all GetFileInformationByHandle needs here.
    const HANDLE file = openForAttributes(path, FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info{};
    // The handle is closed before any throw, so a failed lookup does not leak it.
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!known)
        throw std::runtime_error("cannot look at " + path.string());
    // Only these three attributes go into the snapshot, so other attribute bits take no part in
    // comparing two snapshots.
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return FileState{readBytes(path), fromFileTime(info.ftLastWriteTime), info.dwFileAttributes & kKept};
}

void setModificationTime(const std::filesystem::path& path, FileTime time)
{
    const HANDLE file = openForAttributes(path, FILE_WRITE_ATTRIBUTES);
    const FILETIME lastWrite = toFileTime(time);
    // Null creation and access times leave those two times unchanged, so only the last-write time
    // is set.
    const bool set = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &lastWrite);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!set)
        throw std::runtime_error("cannot set the time of " + path.string());
}

} // namespace quarnel::test
