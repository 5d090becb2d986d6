#include "translator/extracted_translator.h"

#include "translator/private_folder.h"
#include "translator/translator_path.h"

#include <wx/filefn.h>
#include <wx/wfstream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The private folder this run made; empty when there is none.
std::string& PrivateFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

bool ExtractTranslatorTo(const wxString& temporaryFolder, wxInputStream& image)
{
    if (!PrivateFolder().empty())
        RemoveExtractedTranslator(); // a second extraction replaces the first
    const std::string folder = CreatePrivateFolder(temporaryFolder.utf8_string());
    if (folder.empty())
        return false;
    PrivateFolder() = folder;
    TranslatorPath() = wxFileName(wxString::FromUTF8(folder), kTranslatorFileName);

    const std::string file = folder + '/' + kTranslatorFileName;
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd == -1)
        return false;
    fchmod(fd, 0700); // the umask may have taken bits away
    wxFileOutputStream out(fd); // owns fd from here
    out.Write(image);
    const bool written = out.IsOk() && image.Eof();
    return out.Close() && written;
}

void RemoveExtractedTranslator()
{
    if (TranslatorPath().FileExists())
        wxRemoveFile(TranslatorPath().GetFullPath());
    std::string& folder = PrivateFolder();
    if (!folder.empty()) {
        rmdir(folder.c_str());
        folder.clear();
    }
}
