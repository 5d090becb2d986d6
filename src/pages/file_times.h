#pragma once
// Modification times at the precision the file system keeps. The toolkit's times are whole
// seconds here, which would make a rewrite within the same second look like no change at all.
#include <wx/string.h>

#include <cstdint>
#include <optional>

struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    friend bool operator==(const FileTime&, const FileTime&) = default;
};

// Empty when the time can't be read (missing file, no access); two empty times compare equal.
std::optional<FileTime> ModificationTime(const wxString& path);
