#pragma once
// Where the translator may go besides the temporary folder. On Linux a temporary folder can be
// mounted noexec, and then the per-user folders ($XDG_RUNTIME_DIR, then the cache folder) are
// tried; Windows has no such mounts and needs neither.
#include <span>
#include <string>

// A folder to make the private folder in, or why there is none.
struct Place {
    std::string folder; // empty when there is none
    std::string problem;
};

// The temporary folder the user set, taken as given: a folder that is missing or can't be used is
// the user's setting to mend, and the user is told, rather than quietly passed over. On Linux the
// first of TMPDIR, TMP and TEMP that is set, else /tmp; on Windows what the system names
// (GetTempPath). Its `problem` says why the setting can't be used at all (a relative path).
Place TemporaryPlace();

// Looks for one place; makes it (and the folders above it) when `make` and it is missing.
using FindPlace = Place (*)(bool make);

// The places to try, in order, when the temporary folder can't run programs.
std::span<const FindPlace> FallbackPlaces();

// Why programs can't run from `folder`'s file system (the nearest existing folder's, while it is
// still to be made); empty when they can or it can't be told.
std::string NoExecProblem(const std::string& folder);
