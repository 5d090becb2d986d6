#include "translator/translator_places.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// This program's folder inside the user's cache folder.
constexpr char kCacheFolderName[] = "quarnel";

std::string Problem(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// `folder` if it is a folder of this user that nobody else can change (a link to one when
// `followLink`).
Place OwnFolder(const std::string& folder, bool followLink)
{
    struct stat info {};
    if ((followLink ? stat(folder.c_str(), &info) : lstat(folder.c_str(), &info)) != 0)
        return {{}, Problem(folder, errno)};
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {{}, folder + ": not a folder that only this user can change"};
    return {folder, {}};
}

Place RuntimeFolder(bool /*make*/)
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr || *value == '\0')
        return {{}, "XDG_RUNTIME_DIR is not set"};
    if (*value != '/')
        return {{}, std::string("XDG_RUNTIME_DIR is not an absolute path: ") + value};
    return OwnFolder(value, true);
}

// This program's folder in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made (with
// the cache folder) when `make` and it is missing.
Place CacheFolder(bool make)
{
    std::string cache;
    if (const char* value = std::getenv("XDG_CACHE_HOME"); value != nullptr && *value == '/') {
        cache = value; // a relative value is to be ignored
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        cache = std::string(home) + "/.cache";
    } else {
        return {{}, "no cache folder: neither XDG_CACHE_HOME nor HOME is set"};
    }
    const std::string folder = cache + '/' + kCacheFolderName;
    if (make) {
        // Nothing is made where the translator could not run anyway.
        if (std::string problem = NoExecProblem(folder); !problem.empty())
            return {{}, problem};
        mkdir(cache.c_str(), 0700);
        mkdir(folder.c_str(), 0700);
    }
    return OwnFolder(folder, false);
}

constexpr FindPlace kFallbackPlaces[] = {RuntimeFolder, CacheFolder};

} // namespace

std::string NoExecProblem(const std::string& folder)
{
    std::string probe = folder;
    struct statvfs info {};
    while (statvfs(probe.c_str(), &info) != 0) {
        const std::size_t slash = probe.find_last_of('/');
        if (errno != ENOENT || slash == std::string::npos || probe == "/")
            return {};
        probe.resize(slash == 0 ? 1 : slash);
    }
    if ((info.f_flag & ST_NOEXEC) != 0)
        return folder + ": its file system is mounted noexec, so programs can't run from it";
    return {};
}

Place TemporaryPlace()
{
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        if (*value != '/')
            return {{}, std::string(name) + " is not an absolute path: " + value};
        return {value, {}};
    }
    return {"/tmp", {}};
}

std::span<const FindPlace> FallbackPlaces()
{
    return kFallbackPlaces;
}

