// Choosing the file: dropping it onto the path field, or the open-file dialog.
#include "system_side.h"
#include "page_fixture.h"

#include <wx/ffile.h>
#include <wx/stdpaths.h>

namespace comdecom {
namespace {

using FileChoiceTest = PageTest;

// Creates the file empty, or truncates it. The ASSERT can only end Touch itself, not the calling
// test.
void Touch(const wxString& path)
{
    wxFFile file(path, "w");
    ASSERT_TRUE(file.IsOpened()) << path;
}

// The cases show the rules. Only the first dropped name counts, and it is taken when its extension
// is exe, dll or app in any case. Whether it exists, and whether it is a folder, is not checked. A
// trailing separator is dropped. Any other first name empties the field, even when a later one
// fits.
TEST_F(FileChoiceTest, DropTakesTheFirstFileByItsExtensionOnly)
{
    // A real folder, so the folder cases drop an existing directory rather than a missing path.
    ASSERT_TRUE(wxFileName::Mkdir(WorkPath("plugins.dll")));
    const wxString work = m_workDir + wxFILE_SEP_PATH;
    const struct {
        const char* what;
        std::vector<wxString> dropped;
        wxString expected; // "" when the field must end up empty
    } cases[] = {
        {"upper case EXE", {work + "APP.EXE"}, work + "APP.EXE"},
        {"mixed case Dll", {work + "lib.Dll"}, work + "lib.Dll"},
        {"an application of the phones before Symbian 9", {work + "Game.app"}, work + "Game.app"},
        {"upper case APP", {work + "GAME.APP"}, work + "GAME.APP"},
        {"a file that does not exist", {work + "missing.exe"}, work + "missing.exe"},
        {"another extension", {work + "notes.txt"}, ""},
        {"an extension that only ends like one", {work + "app.xexe"}, ""},
        {"no extension", {work + "README"}, ""},
        {"several, first one fits", {work + "a.exe", work + "b.txt"}, work + "a.exe"},
        {"several, only a later one fits", {work + "b.txt", work + "a.exe"}, ""},
        {"a folder named like a DLL", {work + "plugins.dll"}, work + "plugins.dll"},
        {"that folder with a trailing separator", {work + "plugins.dll/"}, work + "plugins.dll"},
    };
    for (const auto& c : cases) {
        // Resetting to a non-empty value makes an expected "" prove that the drop cleared the
        // field.
        Choose(work + "previous.exe"); // the field held something before each drop
        ASSERT_EQ(PathField()->GetValue(), work + "previous.exe");
        Drop(wxArrayString(c.dropped.size(), c.dropped.data()));
        EXPECT_EQ(PathField()->GetValue(), c.expected) << c.what;
    }
}

// A drop with zero names also clears the field instead of keeping the previous path.
TEST_F(FileChoiceTest, DropOfNoFilesEmptiesTheField)
{
    Choose(WorkPath("previous.exe"));
    wxDropFilesEvent event(wxEVT_DROP_FILES, 0, new wxString[0]);
    event.SetEventObject(PathField());
    PathField()->ProcessWindowEvent(event);
    EXPECT_TRUE(PathField()->IsEmpty());
}

// The folder that holds this (test) executable, which is the program's here.
wxString ExecutableFolder()
{
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

TEST_F(FileChoiceTest, DialogStartsInTheProgramFolderAndListsSymbianBinariesAndOldApplicationsInAnyCase)
{
    Choose(WorkPath("previous.exe"));
    wxString wildcard;
    auto inspect = [&wildcard](wxFileDialog* dialog) {
        EXPECT_EQ(dialog->GetMessage(), "Select file...");
        EXPECT_EQ(dialog->GetDirectory(), ExecutableFolder());
        EXPECT_EQ(dialog->GetFilename(), "");
        // The mask asks for an open dialog that changes the working folder. It must not be a save
        // dialog, and the chosen file need not exist.
        EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE | wxFD_CHANGE_DIR | wxFD_FILE_MUST_EXIST),
                  wxFD_OPEN | wxFD_CHANGE_DIR);
        EXPECT_EQ(ShownFilterName(dialog), "Symbian binary (*.exe; *.dll)");
        wildcard = dialog->GetWildcard();
    };
    // `inspect` runs while the dialog is shown, and the wildcard is copied out so it can be
    // checked after the dialog has been cancelled.
    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_OPEN_FILE)), guitest::ExpectFileDialog("", wxID_CANCEL, inspect));
    EXPECT_EQ(PathField()->GetValue(), WorkPath("previous.exe")) << "a cancelled dialog changes nothing";

    EXPECT_TRUE(wildcard.StartsWith("Symbian binary (*.exe; *.dll)|")) << wildcard;
    // Case must not matter. Names that only contain the letters, such as appexe or app.exe.txt,
    // must not be listed.
    for (const char* name : {"app.exe", "APP.EXE", "App.Exe", "lib.dll", "LIB.DLL", "lib.dLl"})
        EXPECT_TRUE(PatternLists(wildcard, name)) << name;
    for (const char* name : {"notes.txt", "app.exe.txt", "exe", "lib.dl", "appexe", "game.app"})
        EXPECT_FALSE(PatternLists(wildcard, name)) << name;

    // A second filter lists the .app files of the phones before Symbian 9, and only them.
    EXPECT_EQ(wildcard.AfterFirst('|').AfterFirst('|').BeforeFirst('|'), "Symbian application (*.app)") << wildcard;
    // The .app names must be listed in any case by the second filter, and .exe, .dll or near
    // misses like game.apps must not.
    for (const char* name : {"game.app", "GAME.APP", "Game.App"})
        EXPECT_TRUE(PatternLists(wildcard, name, 1)) << name;
    for (const char* name : {"app.exe", "lib.dll", "game.apps", "app"})
        EXPECT_FALSE(PatternLists(wildcard, name, 1)) << name;
}

// Touch makes a real file for the dialog to pick. A confirmed choice replaces the previous path
// with exactly the name as chosen, case kept.
TEST_F(FileChoiceTest, ConfirmedDialogReplacesThePath)
{
    for (const char* name : {"lower.exe", "UPPER.EXE", "Mixed.Dll"}) {
        Touch(WorkPath(name));
        Choose(WorkPath("previous.exe"));
        wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_OPEN_FILE)), guitest::ExpectFileDialog(WorkPath(name)));
        EXPECT_EQ(PathField()->GetValue(), WorkPath(name));
    }
}

} // namespace
} // namespace comdecom
