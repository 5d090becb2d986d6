/*
 * Implements the portable test helpers. UTF-8 strings become std::filesystem paths through
 * char8_t, so no locale conversion touches them. Folders are listed and files read or written
 * whole, and failed reads give empty results instead of exceptions. Environment changes are
 * recorded so they can be undone. A program is started with an edited environment, and its error
 * output is drained.
 */
#include "scratch_folder.h"

#include <wx/process.h>
#include <wx/utils.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

fs::path FsPath(const std::string& utf8)
{
    // A u8string makes the path read the bytes as UTF-8; a plain std::string would be taken in the
    // narrow system encoding, which on Windows need not be UTF-8.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string ScratchFolder::Utf8(const fs::path& path)
{
    // u8string yields UTF-8 on every platform, where string() would use the narrow system
    // encoding.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With an error_code, a missing or unreadable folder gives an end iterator instead of
    // throwing, so the result is empty.
    for (const auto& entry : fs::directory_iterator(FsPath(folder), error)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    // Sorted because directory order is unspecified and callers compare against sorted lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream bytes;
    // Inserting the whole buffer copies every byte, zeros included; an unopened file inserts
    // nothing and leaves an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement; a failure to open is
    // ignored.
    std::ofstream(FsPath(path), std::ios::binary) << bytes;
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Backwards, so a variable set twice ends as it was before the first time.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        // No saved value means the variable did not exist, so it is removed rather than set to an
        // empty string.
        if (saved->second)
            wxSetEnv(wxString::FromUTF8(saved->first), wxString::FromUTF8(*saved->second));
        else
            wxUnsetEnv(wxString::FromUTF8(saved->first));
    }
}

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value)
{
    // Through the toolkit, which sets the variable where the C library and (on Windows) the
    // programs started from here both see it.
    wxString old;
    // Saved on every call, even for a name set before, so the reverse replay in the destructor
    // ends with the first saved value.
    const bool had = wxGetEnv(wxString::FromUTF8(name), &old);
    m_saved.emplace_back(name, had ? std::optional<std::string>(old.utf8_string()) : std::nullopt);
    if (value)
        wxSetEnv(wxString::FromUTF8(name), wxString::FromUTF8(*value));
    else
        wxUnsetEnv(wxString::FromUTF8(name));
}


long StartOnItsOwn(const char* path, wxProcess& process, const std::map<wxString, wxString>& overrides)
{
    // Must come before wxExecute so the child's output goes to pipes that TakeErrors can read.
    process.Redirect();
    wxExecuteEnv environment;
    // Starts from the whole current environment, so overrides only replace or add single
    // variables.
    wxGetEnvMap(&environment.env);
    for (const auto& [name, value] : overrides)
        environment.env[name] = value;
    const char* const argv[] = {path, nullptr};
    return wxExecute(argv, wxEXEC_ASYNC, &process, &environment);
}

void TakeErrors(wxProcess& process, std::string& into)
{
    // Reads only while bytes are available, one at a time, so it never blocks waiting for more.
    while (process.IsErrorAvailable())
        into += static_cast<char>(process.GetErrorStream()->GetC());
}
