#include "app/my_app.h"

#include "app/close_requests.h"
#include "app/okno.h"
#include "app/program_icon.h"
#include "pages/com_decom.h"
#include "translator/extracted_translator.h"

#include <wx/filefn.h>

bool MyApp::OnInit()
{
    RemoveStaleTranslatorFolders();
    CloseOnRequestsFromOutside(*this);
    Okno* window = OpenMainWindow(*this);
    wxArrayString arguments;
    for (int i = 1; i < argc; ++i)
        arguments.Add(argv[i]);
    TakeFileFromCommandLine(*window, arguments);
    return true;
}

Okno* OpenMainWindow(wxApp& app)
{
    auto* frame = new Okno("Quarnelv3 by Tovendi");
    frame->SetIcons(ProgramIcons());
    frame->Centre(wxBOTH);
    frame->Show(true);
    app.SetTopWindow(frame);
    return frame;
}

void TakeFileFromCommandLine(Okno& window, const wxArrayString& arguments)
{
    if (arguments.empty() || arguments[0].empty())
        return;
    // A drop always names a file by its full path; a name typed in a terminal is relative to the
    // folder it was typed in, which the open-file dialog may change later.
    wxString name = arguments[0];
    if (!wxIsAbsolutePath(name))
        name = wxGetCwd() + wxFILE_SEP_PATH + name;
    window.ProcessingPage().TakeFileName(name);
}
