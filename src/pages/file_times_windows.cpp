/*
 * Reads the last-write time with GetFileAttributesExW, empty on failure, as seconds and
 * nanoseconds.
 */
#include "pages/file_times.h"

#include <windows.h>

std::optional<FileTime> ModificationTime(const wxString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.wc_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    // Counted in 100 ns steps since 1601; only differences matter here.
    const std::int64_t ticks = static_cast<std::int64_t>(
        std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime);
    // For example, 12,345,678 ticks give 1 second and 2,345,678 × 100 = 234,567,800 nanoseconds.
    return FileTime{ticks / 10'000'000, ticks % 10'000'000 * 100};
}
