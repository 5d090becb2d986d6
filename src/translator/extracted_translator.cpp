#include "translator/extracted_translator.h"

#include "translator/translator_places.h"

#include <wx/filefn.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Everything about the extracted translator, from the first use until the process ends.
struct Home {
    Home()
    {
        const Place temporary = TemporaryPlace();
        temporaryFolder = wxString::FromUTF8(temporary.folder);
        temporaryProblem = temporary.problem;
        if (temporaryFolder.empty() && temporaryProblem.empty())
            temporaryProblem = temporary.folder + ": the temporary folder's name is not UTF-8";
    }

    wxString temporaryFolder; // empty when the setting can't be used: temporaryProblem says why
    std::string temporaryProblem;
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
    std::vector<std::string> problems;
    if (temporary.empty()) {
        problems.push_back(home.temporaryProblem.empty() ? "no temporary folder" : home.temporaryProblem);
    } else if (std::string noExec = NoExecProblem(temporary); noExec.empty()) {
        problems.push_back(ExtractInto(temporary, image, home.folder));
    } else {
        problems.push_back(std::move(noExec));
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
    if (const wxString& temporary = TheHome().temporaryFolder; !temporary.empty())
        RemoveStalePrivateFolders(temporary.utf8_string());
    for (const FindPlace find : FallbackPlaces()) {
        if (const Place place = find(false); !place.folder.empty())
            RemoveStalePrivateFolders(place.folder);
    }
}
