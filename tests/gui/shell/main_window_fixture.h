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
