#pragma once
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/timer.h>

class ComDecom;
class About;

// The main window: a fixed-size frame whose client area is a notebook with the processing page
// ("Main window") and the About page. It carries the translator out at start and removes it at
// close.
class Okno : public wxFrame {
public:
    explicit Okno(const wxString& title);

    // Writes the translator carried under the resource `resourceName` to disk; tells the user
    // when it can't be written, and says nothing when there is no such resource.
    void ExtractTranslator(const wxString& resourceName);

    ComDecom& ProcessingPage() { return *m_comDecom; }

private:
    // Every close, however asked for: remove the translator and go; never vetoed. A close that
    // comes while a translator run or a modal dialog is in progress ends the dialogs and is
    // carried out as soon as the run is over.
    void OnClose(wxCloseEvent& event);

    // Centring before the window is shown can only guess the size of the frame that a window
    // manager draws around it; the toolkit learns it after the show. Centres the window once more
    // then, so that the frame as a whole is centred.
    void CentreWhenFramed(wxEvent& event);

    // The size the pages need, if the fixed size is too small for them (larger fonts).
    void FitPages();

    ComDecom* m_comDecom;
    About* m_about;
    wxNotebook* m_notebook;
    // Asks again for a close that had to wait.
    wxTimer m_closeLater;
    bool m_centredInFrame = false;

    wxDECLARE_EVENT_TABLE();
};
