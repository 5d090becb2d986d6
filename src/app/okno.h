#pragma once
#include <wx/frame.h>
#include <wx/notebook.h>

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
    // Every close, however asked for: remove the translator and go; never vetoed.
    void OnClose(wxCloseEvent& event);

    ComDecom* m_comDecom;
    About* m_about;
    wxNotebook* m_notebook;

    wxDECLARE_EVENT_TABLE();
};
