#include "translator/extracted_translator.h"

#include "translator/translator_places.h"

#include <wx/filefn.h>
#include <wx/stdpaths.h>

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

// Makes the private folder in `parent` and writes the image into it. Empty when that worked, else
// why not; then nothing made is left.
std::string ExtractInto(const std::string& parent, wxInputStream& image, PrivateFolder& folder)
{
    if (!folder.Create(parent))
        return parent + ": " + LastErrorText();
    std::string problem = folder.WriteTranslator(image);
    if (!problem.empty())
        folder.Remove();
    return problem;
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
        for (const FindPlace find : FallbackPlaces()) {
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
    for (const FindPlace find : FallbackPlaces()) {
        if (const Place place = find(false); !place.folder.empty())
            RemoveStalePrivateFolders(place.folder);
    }
}
