#include "app/my_app.h"

#include "app/close_on_signal.h"
#include "app/okno.h"
#include "app/program_icon.h"
#include "translator/private_folder.h"
#include "translator/temporary_folder.h"

bool MyApp::OnInit()
{
    RemoveStalePrivateFolders(TemporaryFolder().utf8_string());
    CloseOnTerminationSignals(*this);
    OpenMainWindow(*this);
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
