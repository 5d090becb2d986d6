// Shows the processing page the way the main window does (same title, size, style and tabs), for
// screenshots under Xvfb. Ends by itself after the given number of seconds (default 5).
#include "pages/about.h"
#include "pages/com_decom.h"

#include <wx/imagpng.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/wx.h>

namespace {

class PreviewApp : public wxApp {
public:
    bool OnInit() override
    {
        wxImage::AddHandler(new wxPNGHandler);
        long seconds = 5;
        if (argc > 1)
            argv[1].ToLong(&seconds);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Quarnelv3 by Tovendi", wxDefaultPosition, wxSize(480, 310),
                                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        auto* notebook = new wxNotebook(frame, wxID_ANY);
        notebook->AddPage(new ComDecom(notebook), "Main window");
        notebook->AddPage(new About(notebook), "About");
        frame->Centre();
        frame->Show();
        m_timer.Bind(wxEVT_TIMER, [frame](wxTimerEvent&) { frame->Destroy(); });
        m_timer.StartOnce(int(seconds * 1000));
        return true;
    }

private:
    wxTimer m_timer;
};

} // namespace

wxIMPLEMENT_APP(PreviewApp);
