#include "app/okno.h"

#include "app/close_requests.h"
#include "pages/about.h"
#include "pages/accessibility.h"
#include "pages/appearance.h"
#include "pages/com_decom.h"
#include "pages/message_box.h"
#include "pages/translator_run.h"
#include "translator/extracted_translator.h"
#include "translator/resource_stream.h"

#include <wx/msgout.h>

wxBEGIN_EVENT_TABLE(Okno, wxFrame) EVT_CLOSE(Okno::OnClose) wxEND_EVENT_TABLE()

    Okno::Okno(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(480, 310), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
              "frame")
{
    // Before the first box can show: a close that comes while it is open is asked again by it.
    m_closeLater.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(true); });
    ExtractTranslator("petran");
    m_notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    QuietenPageRemoval(m_notebook);
    m_comDecom = new ComDecom(m_notebook);
    m_about = new About(m_notebook);
    m_notebook->AddPage(m_comDecom, "Main window", false, -1);
    m_notebook->AddPage(m_about, "About", false, -1);
    appearance::FollowDesktop(*this, [this] { FitPages(); });
    Bind(wxEVT_SHOW, &Okno::CentreWhenFramed, this);
    Bind(wxEVT_SIZE, &Okno::CentreWhenFramed, this);
}

void Okno::CentreWhenFramed(wxEvent& event)
{
    event.Skip();
    if (m_centredInFrame || !IsShown() || GetSize() == GetClientSize())
        return;
    m_centredInFrame = true;
    // The frame's size counts the decorations, which are known only now: before, the window
    // took them for none and came out taller than a later layout (after a DPI change, say) makes it.
    FitPages();
    Centre(wxBOTH);
}

void Okno::FitPages()
{
    // 480 x 310 fits the fonts of the platform it was drawn for; with others (GTK's, or a larger
    // font scale) the window grows to what the pages ask for, and stays fixed at that size until
    // the system's font or DPI changes. A shown window keeps its centre where it was.
    const wxRect before = GetRect();
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxSize client = WindowToClientSize(wxSize(480, 310));
    client.IncTo(m_notebook->GetBestSize());
    SetClientSize(client);
    const wxSize size = GetSize();
    SetSizeHints(size, size);
    if (!IsShown())
        return; // the first size event lays the pages out
    for (size_t page = 0; page < m_notebook->GetPageCount(); ++page)
        m_notebook->GetPage(page)->Layout();
    if (size != before.GetSize())
        Move(before.GetPosition() + (before.GetSize() - size) / 2);
}

void Okno::ExtractTranslator(const wxString& resourceName)
{
    const auto image = OpenResourceStream(resourceName);
    if (!image)
        return;
    wxString reason;
    if (!ExtractTranslatorImage(*image, reason)) {
        wxMessageOutputStderr().Printf("Unable to extract petran.exe\n%s\n", reason);
        ShowMessageBox("Unable to extract petran.exe", "Message", wxOK | wxCENTRE);
    }
}

void Okno::OnClose(wxCloseEvent&)
{
    // Destroying the window now would pull it from under the run's wait (and orphan the
    // translator) or under a dialog's loop.
    if (TranslatorRunInProgress() || ModalDialogOpen()) {
        EndModalDialogs();
        m_closeLater.StartOnce(50);
        return;
    }
    RemoveExtractedTranslator();
    Destroy();
}
