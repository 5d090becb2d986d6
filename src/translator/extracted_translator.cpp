#include "translator/extracted_translator.h"

#include <wx/filefn.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Everything about the extracted translator, from the first use until the process ends.
struct Home {
    wxString temporaryFolder = wxStandardPaths::Get().GetTempDir();
    wxFileName path;
    PrivateFolder folder;
};

Home& TheHome()
{
    static Home home;
    return home;
}

// This program's folder inside the user's cache folder.
constexpr char kCacheFolderName[] = "quarnel";

std::string Problem(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// Why programs can't run from `folder`'s file system (the nearest existing folder's, while it is
// still to be made); empty when they can or it can't be told.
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

// A folder to make the private folder in, or why there is none.
struct Place {
    std::string folder; // empty when there is none
    std::string problem;
};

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

// The per-user places, in order, used when the temporary folder can't run programs.
constexpr Place (*kFallbackPlaces[])(bool make) = {RuntimeFolder, CacheFolder};

// Makes the private folder in `parent` and writes the image into it. Empty when that worked, else
// why not; then nothing made is left.
std::string ExtractInto(const std::string& parent, wxInputStream& image, PrivateFolder& folder)
{
    if (!folder.Create(parent))
        return Problem(parent, errno);
    const std::string file = folder.Path() + '/' + kTranslatorFileName;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd == -1) {
        const std::string problem = Problem(file, errno);
        folder.Remove();
        return problem;
    }
    fchmod(fd, 0700);           // the umask may have taken bits away
    wxFileOutputStream out(fd); // owns fd from here
    out.Write(image);
    const bool written = out.IsOk() && image.Eof();
    const int error = errno;
    if (out.Close() && written)
        return {};
    folder.Remove();
    return written ? file + ": the file could not be closed" : Problem(file, error);
}

} // namespace

wxString& TemporaryFolder()
{
    return TheHome().temporaryFolder;
}

wxFileName& TranslatorPath()
{
    return TheHome().path;
}

bool ExtractTranslatorImage(wxInputStream& image, wxString& reason)
{
    Home& home = TheHome();
    if (home.folder.IsHeld())
        RemoveExtractedTranslator(); // a second extraction replaces the first

    // A temporary folder that can't be used at all is the user's setting to mend; one that only
    // can't run programs is common (a hardened /tmp), and the per-user folders are tried instead.
    const std::string temporary = home.temporaryFolder.utf8_string();
    std::vector<std::string> problems{NoExecProblem(temporary)};
    if (problems.back().empty()) {
        problems.back() = ExtractInto(temporary, image, home.folder);
    } else {
        for (const auto find : kFallbackPlaces) {
            Place place = find(true);
            if (place.problem.empty())
                place.problem = NoExecProblem(place.folder);
            if (place.problem.empty()) {
                problems.push_back(ExtractInto(place.folder, image, home.folder));
                break;
            }
            problems.push_back(place.problem);
        }
    }
    if (problems.back().empty()) {
        home.path = wxFileName(wxString::FromUTF8(home.folder.Path()), kTranslatorFileName);
        reason.clear();
        return true;
    }
    home.path.Clear();
    reason.clear();
    for (const std::string& problem : problems)
        reason << (reason.empty() ? "" : "\n") << wxString::FromUTF8(problem);
    return false;
}

void RemoveExtractedTranslator()
{
    Home& home = TheHome();
    if (home.path.FileExists())
        wxRemoveFile(home.path.GetFullPath());
    home.folder.Remove();
}

void RemoveStaleTranslatorFolders()
{
    RemoveStalePrivateFolders(TheHome().temporaryFolder.utf8_string());
    for (const auto find : kFallbackPlaces) {
        if (const Place place = find(false); !place.folder.empty())
            RemoveStalePrivateFolders(place.folder);
    }
}
