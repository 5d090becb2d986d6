#pragma once
// Opens the main window the way the program's start-up does, with the translator extracted into a
// scratch folder of the test's own.
#include "scratch_folder.h"

#include "app/my_app.h"
#include "app/okno.h"
#include "translator/extracted_translator.h"

#include <gui_test.h>

#include <wx/weakref.h>

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedTemporaryFolder = TemporaryFolder();
        TemporaryFolder() = wxString::FromUTF8(m_scratch.Path());
    }

    void TearDown() override
    {
        if (m_window)
            CloseWindow(false);
        TemporaryFolder() = m_savedTemporaryFolder;
    }

    Okno* OpenWindow()
    {
        m_window = OpenMainWindow(*wxTheApp);
        guitest::PumpEvents();
        return m_window.get();
    }

    // Closes the window as the user would and lets the toolkit delete it.
    void CloseWindow(bool force)
    {
        m_window->Close(force);
        wxTheApp->ProcessIdle();
    }

    ScratchFolder m_scratch;
    wxWeakRef<Okno> m_window;

private:
    wxString m_savedTemporaryFolder;
};

// The box a failed extraction shows: checked in full, and shown before the main window.
class ExpectExtractionFailureBox : public wxExpectModalBase<wxMessageDialogBase, ExpectExtractionFailureBox> {
protected:
    int OnInvoked(wxMessageDialogBase* box) const override
    {
        EXPECT_EQ(box->GetMessage(), "Unable to extract petran.exe");
        EXPECT_EQ(box->GetCaption(), "Message");
        const long style = box->GetMessageDialogStyle();
        EXPECT_EQ(style & (wxOK | wxCENTRE), wxOK | wxCENTRE);
        EXPECT_EQ(style & (wxCANCEL | wxYES_NO), 0);
        EXPECT_EQ(style & (wxICON_ERROR | wxICON_WARNING | wxICON_QUESTION), 0);
        EXPECT_EQ(box->GetParent(), nullptr);
        for (wxWindow* window : wxTopLevelWindows)
            EXPECT_FALSE(dynamic_cast<Okno*>(window) != nullptr && window->IsShown())
                << "the main window showed before the box";
        return wxID_OK;
    }
};
