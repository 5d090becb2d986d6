#include "app/okno.h"

#include "pages/about.h"
#include "pages/com_decom.h"
#include "translator/extracted_translator.h"
#include "translator/resource_stream.h"

#include <wx/msgdlg.h>
#include <wx/msgout.h>

wxBEGIN_EVENT_TABLE(Okno, wxFrame)
    EVT_CLOSE(Okno::OnClose)
wxEND_EVENT_TABLE()

Okno::Okno(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(480, 310),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "frame")
{
    ExtractTranslator("petran");
    m_notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    m_comDecom = new ComDecom(m_notebook);
    m_about = new About(m_notebook);
    m_notebook->AddPage(m_comDecom, "Main window", false, -1);
    m_notebook->AddPage(m_about, "About", false, -1);
}

void Okno::ExtractTranslator(const wxString& resourceName)
{
    const auto image = OpenResourceStream(resourceName);
    if (!image)
        return;
    wxString reason;
    if (!ExtractTranslatorImage(*image, reason)) {
        wxMessageOutputStderr().Printf("Unable to extract petran.exe\n%s\n", reason);
        wxMessageBox("Unable to extract petran.exe", "Message", wxOK | wxCENTRE);
    }
}

void Okno::OnClose(wxCloseEvent&)
{
    RemoveExtractedTranslator();
    Destroy();
}
