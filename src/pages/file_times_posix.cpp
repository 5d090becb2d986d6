/*
 * Reads the modification time through stat, keeping st_mtim's nanoseconds; any stat failure, such
 * as a missing file, gives empty.
 */
#include "pages/file_times.h"

#include <sys/stat.h>

std::optional<FileTime> ModificationTime(const wxString& path)
{
    struct stat status {};
    if (::stat(path.fn_str(), &status) != 0)
        return std::nullopt;
    return FileTime{static_cast<std::int64_t>(status.st_mtim.tv_sec),
                    static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}
