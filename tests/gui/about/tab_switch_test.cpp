// Looking at the About page in the real main window changes nothing on the processing page.
#include "gui_test.h"

#include "app/my_app.h"
#include "app/okno.h"
#include "pages/about.h"
#include "pages/com_decom.h"
#include "support/files.h"
#include "translator/extracted_translator.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Returns the index-th direct child of `parent` that is a `Control`, counting from zero and only
// among children of that type, or null when there are fewer. For example, index 1 skips the first
// wxTextCtrl and returns the second. Grandchildren are never searched. The post-decrement runs
// only for a matching control, because `&&` skips it otherwise.
template <typename Control>
Control* FindChild(wxWindow* parent, int index = 0)
{
    for (wxWindow* child : parent->GetChildren())
        if (auto* control = dynamic_cast<Control*>(child); control && index-- == 0)
            return control;
    return nullptr;
}

// Everything of the processing page the user can see or that a later run would use.
struct PageState {
    // -1 marks a value that Of has not yet read.
    int methodSelection = -1;
    int radioSelection = -1;
    wxString path, log, commandLine;
    long logInsertionPoint = -1;
    // One entry per direct child, so a switch that moved, hid, disabled or relabelled any control
    // of the page shows up, not only the named fields.
    struct Child {
        wxRect rect;
        bool shown, enabled;
        wxString label;
    };
    std::vector<Child> children;

    // Relies on the page having a radio box and at least two text controls as direct children: the
    // first text control is read as the path field and the second as the log.
    static PageState Of(ComDecom* page)
    {
        PageState state;
        state.methodSelection = page->MethodSelection();
        state.radioSelection = FindChild<wxRadioBox>(page)->GetSelection();
        state.path = FindChild<wxTextCtrl>(page, 0)->GetValue();
        state.log = FindChild<wxTextCtrl>(page, 1)->GetValue();
        // The caret is kept apart from the text, so a switch that moved the log's insertion point
        // fails even when the text is unchanged.
        state.logInsertionPoint = FindChild<wxTextCtrl>(page, 1)->GetInsertionPoint();
        state.commandLine = page->CommandLine();
        for (wxWindow* child : page->GetChildren())
            state.children.push_back({child->GetRect(), child->IsShown(), child->IsEnabled(), child->GetLabel()});
        return state;
    }
};

// Uses EXPECT for each field, so one run reports every difference. The child count is an ASSERT
// because the loop below indexes both vectors by position and would read past the shorter one.
// Children are matched by position, so a reordering also counts as a change.
void ExpectSame(const PageState& before, const PageState& after)
{
    EXPECT_EQ(after.methodSelection, before.methodSelection);
    EXPECT_EQ(after.radioSelection, before.radioSelection);
    EXPECT_EQ(after.path, before.path);
    EXPECT_EQ(after.log, before.log);
    EXPECT_EQ(after.logInsertionPoint, before.logInsertionPoint);
    EXPECT_EQ(after.commandLine, before.commandLine);
    ASSERT_EQ(after.children.size(), before.children.size());
    for (std::size_t i = 0; i < before.children.size(); ++i) {
        // Failures inside the loop then name the child by its label.
        SCOPED_TRACE(before.children[i].label.utf8_string());
        EXPECT_EQ(after.children[i].rect, before.children[i].rect);
        EXPECT_EQ(after.children[i].shown, before.children[i].shown);
        EXPECT_EQ(after.children[i].enabled, before.children[i].enabled);
        EXPECT_EQ(after.children[i].label, before.children[i].label);
    }
}

class TabSwitchTest : public testing::Test {
protected:
    // The temporary folder is redirected before the window opens, and TearDown restores the saved
    // value. The pump lets the window build and lay out before the notebook is looked up. Exactly
    // two pages are required: processing at 0 and About at 1.
    void SetUp() override
    {
        // The window extracts the translator; keep it (and our dummy binary) in a folder of our own.
        scratch = std::make_unique<quarnel::test::ScratchFolder>();
        folder = wxString(scratch->path().native());
        savedTemporaryFolder = TemporaryFolder();
        TemporaryFolder() = folder;

        window = OpenMainWindow(*wxTheApp);
        guitest::PumpEvents(300);
        notebook = FindChild<wxNotebook>(window.get());
        ASSERT_NE(notebook, nullptr);
        ASSERT_EQ(notebook->GetPageCount(), 2u);
        processing = dynamic_cast<ComDecom*>(notebook->GetPage(0));
        ASSERT_NE(processing, nullptr);
        ASSERT_NE(dynamic_cast<About*>(notebook->GetPage(1)), nullptr);
    }

    // `window` is a weak reference, so it is null if the window is already gone. ProcessIdle lets
    // the forced close finish, so the scratch folder is removed only after the window that
    // extracted into it.
    void TearDown() override
    {
        if (window) {
            window->Close(true);
            wxTheApp->ProcessIdle();
        }
        TemporaryFolder() = savedTemporaryFolder;
        scratch.reset();
    }

    // The page after a user's session: bytepair chosen, a file dropped, one failed run logged.
    void UseProcessingPage()
    {
        // SetSelection alone sends no wxEVT_RADIOBOX, so the event is built and processed by hand,
        // as a user's click would deliver it.
        auto* methods = FindChild<wxRadioBox>(processing);
        methods->SetSelection(1);
        wxCommandEvent selected(wxEVT_RADIOBOX, methods->GetId());
        selected.SetEventObject(methods);
        selected.SetInt(1);
        methods->ProcessWindowEvent(selected);

        // The file has no valid image content, so the decompress run below fails and logs.
        const wxString binary = folder + wxFILE_SEP_PATH + "not an image.exe";
        ASSERT_TRUE(wxFFile(binary, "wb").Write("no E32 header here"));
        auto* pathField = FindChild<wxTextCtrl>(processing, 0);
        // The array is made with new[] because the drop event frees it when the event is
        // destroyed.
        wxDropFilesEvent dropped(wxEVT_DROP_FILES, 1, new wxString[1]{binary});
        dropped.SetEventObject(pathField);
        pathField->ProcessWindowEvent(dropped);
        ASSERT_EQ(pathField->GetValue(), binary);

        // The click must raise exactly this error box. Otherwise wxTEST_DIALOG fails the test.
        wxTEST_DIALOG(guitest::Click(processing->FindWindow(ComDecom::ID_DECOMPRESS)),
                      guitest::ExpectMessageBox("Unable to decompress file", "Error"));
        guitest::PumpEvents(100);
        // A non-empty log makes the later comparison also cover the log's text and caret.
        ASSERT_FALSE(FindChild<wxTextCtrl>(processing, 1)->GetValue().empty());
    }

    std::unique_ptr<quarnel::test::ScratchFolder> scratch;
    wxString folder, savedTemporaryFolder;
    wxWeakRef<Okno> window;
    wxNotebook* notebook = nullptr;
    ComDecom* processing = nullptr;
};

TEST_F(TabSwitchTest, AboutIsSecondAndNotSelectedAtStart)
{
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_EQ(notebook->GetPageText(1), "About");
    EXPECT_TRUE(processing->IsShownOnScreen());
    EXPECT_FALSE(notebook->GetPage(1)->IsShownOnScreen());
}

TEST_F(TabSwitchTest, SwitchingTabsLeavesTheProcessingPageAsItWas)
{
    UseProcessingPage();
    const PageState before = PageState::Of(processing);

    // Two rounds catch changes that appear only when the About page is shown again.
    for (int round = 0; round < 2; ++round) {
        notebook->SetSelection(1);
        // Pumping lets the page change's show and size events run before visibility is checked.
        guitest::PumpEvents(150);
        EXPECT_TRUE(notebook->GetPage(1)->IsShownOnScreen());
        EXPECT_FALSE(processing->IsShownOnScreen());
        notebook->SetSelection(0);
        guitest::PumpEvents(150);
    }

    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_TRUE(processing->IsShownOnScreen());
    ExpectSame(before, PageState::Of(processing));
}

} // namespace
