#include "app/my_app.h"

#include "app/close_on_signal.h"
#include "app/okno.h"
#include "app/program_icon.h"
#include "translator/extracted_translator.h"

bool MyApp::OnInit()
{
    RemoveStaleTranslatorFolders();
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
