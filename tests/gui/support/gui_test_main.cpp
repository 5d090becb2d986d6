// Test main for GUI tests: starts the toolkit without its main loop, routes its asserts and logs
// to the test output, and cancels (and fails on) any modal dialog that no test expected, so that a
// stray dialog can never hang the run.
#include "gui_test.h"

#include <wx/evtloop.h>
#include <wx/imagpng.h>

#include <cstdio>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

int dialogsAllowedToShow = 0;

class FailOnUnexpectedDialog : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialogsAllowedToShow > 0)
            return wxID_NONE;
        ADD_FAILURE() << "unexpected modal dialog \"" << dialog->GetTitle().utf8_string() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void AssertToGtest(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

} // namespace

// The macro also defines wxGetApp(), which no test calls; clang warns of it because TestApp has
// internal linkage.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
wxIMPLEMENT_APP_NO_MAIN(TestApp);
#pragma GCC diagnostic pop

namespace guitest {

void PumpEvents(int ms)
{
    const wxMilliClock_t end = wxGetLocalTimeMillis() + ms;
    while (wxGetLocalTimeMillis() < end) {
        wxYield();
        wxMilliSleep(5);
    }
}

LetDialogsShow::LetDialogsShow()
{
    ++dialogsAllowedToShow;
}
LetDialogsShow::~LetDialogsShow()
{
    --dialogsAllowedToShow;
}

void Click(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The dialog shows its message as one static text per line.
static void CollectStaticTexts(wxWindow* window, wxArrayString& lines)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            lines.Add(text->GetLabel());
        CollectStaticTexts(child, lines);
    }
}

int ExpectTextEntry::OnInvoked(wxTextEntryDialog* dialog) const
{
    if (m_check) {
        wxArrayString lines;
        CollectStaticTexts(dialog, lines);
        EXPECT_EQ(wxJoin(lines, '\n', '\0').utf8_string(), m_message.utf8_string());
        EXPECT_EQ(dialog->GetTitle().utf8_string(), m_caption.utf8_string());
    }
    dialog->SetValue(m_value);
    return m_id;
}

int ExpectFileDialog::OnInvoked(wxFileDialog* dialog) const
{
    if (m_inspect)
        m_inspect(dialog);
    if (m_id == wxID_OK) {
        // The GTK chooser applies a selection asynchronously.
        dialog->SetPath(m_path);
        const wxMilliClock_t end = wxGetLocalTimeMillis() + 3000;
        while (dialog->GetPath() != m_path && wxGetLocalTimeMillis() < end) {
            wxYield();
            wxMilliSleep(5);
        }
    }
    return m_id;
}

} // namespace guitest

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); // (a size of 0 is refused by Windows' C runtime)
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(AssertToGtest);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "GUI tests need an X display (run them under xvfb-run)\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr); // after wxEntryStart, which resets the target
    if (!wxTheApp->CallOnInit())
        return 2;
    FailOnUnexpectedDialog fallback;
    fallback.Register();
    // The tests stand where the program's main loop would run: code that lets events through
    // while it waits (a translator run on Windows does so only for the active loop) finds one.
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const int result = RUN_ALL_TESTS();
    fallback.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
