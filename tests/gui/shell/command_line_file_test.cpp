// `quarnel FILE`: the file named on the command line lands in the path field by the drop rule.
#include "main_window_fixture.h"

#include "pages/com_decom.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include <vector>

namespace {

// Returns the first single-line text control among the processing page's direct children, which is
// taken to be the path field; null when the page has none, so callers must check.
wxTextCtrl* PathFieldOf(Okno& window)
{
    for (wxWindow* child : window.ProcessingPage().GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && !text->IsMultiLine())
            return text;
    return nullptr;
}

class CommandLineFileTest : public MainWindowTest {
protected:
    // The path field after starting with `arguments` (the words after the program's name).
    wxString FieldAfterStartingWith(const std::vector<wxString>& arguments)
    {
        // The window must exist before the arguments are handed over, so that the field they fill
        // is already there.
        Okno* window = OpenWindow();
        wxTextCtrl* field = PathFieldOf(*window);
        EXPECT_NE(field, nullptr);
        // The EXPECT above has already failed; the marker string makes every case's comparison
        // fail too, and the fixture's TearDown closes the window left open.
        if (!field)
            return "(no path field)";
        // Builds the array from the vector's count and first element, so an empty vector gives an
        // empty argument list.
        TakeFileFromCommandLine(*window, wxArrayString(arguments.size(), arguments.data()));
        // Lets any update queued by taking the argument reach the field before its value is read.
        guitest::PumpEvents(50);
        const wxString value = field->GetValue();
        // A forced close cannot be vetoed, so each case ends with no window left for the next.
        CloseWindow(true);
        return value;
    }
};

TEST_F(CommandLineFileTest, NamedFileIsTakenByItsExtensionAsADropWouldBe)
{
    // Ends with the separator so each case can append a bare file name.
    const wxString work = wxString::FromUTF8(m_scratch.Path()) + wxFILE_SEP_PATH;
    // A real folder with a DLL-like name, needed by the trailing-separator case.
    ASSERT_TRUE(wxFileName::Mkdir(work + "plugins.dll"));
    // Relative names are expected to be resolved against the current folder, so the expectations
    // start from it.
    const wxString cwd = wxGetCwd() + wxFILE_SEP_PATH;
    const struct {
        const char* what;
        std::vector<wxString> arguments;
        wxString expected; // "" when the field must stay empty
    } cases[] = {
        {"no argument", {}, ""},
        {"an executable", {work + "app.exe"}, work + "app.exe"},
        {"upper case DLL", {work + "LIB.DLL"}, work + "LIB.DLL"},
        {"mixed case and a blank", {work + "my app.Exe"}, work + "my app.Exe"},
        {"a file that does not exist", {work + "missing.dll"}, work + "missing.dll"},
        {"a relative name, taken from the current folder", {"game.exe"}, cwd + "game.exe"},
        {"a relative name in a subfolder", {"sys/bin/lib.dll"}, cwd + wxFileName("sys/bin/lib.dll").GetFullPath()},
        {"a folder named like a DLL, with a trailing separator", {work + "plugins.dll/"}, work + "plugins.dll"},
        {"another extension", {work + "notes.txt"}, ""},
        {"an extension that only ends like one", {work + "app.xexe"}, ""},
        {"a name that only contains one", {work + "app.exe.bak"}, ""},
        {"no extension", {work + "README"}, ""},
        {"an empty argument", {""}, ""},
        {"something that looks like an option", {"--help"}, ""},
        {"an option-like name with a fitting extension", {"-x.exe"}, cwd + "-x.exe"},
        {"only the first argument counts", {work + "notes.txt", work + "app.exe"}, ""},
        {"later arguments are ignored", {work + "app.exe", "--verbose", work + "b.dll"}, work + "app.exe"},
    };
    // Each case opens a fresh window, so text left by one case can't satisfy the next; for
    // "sys/bin/lib.dll", GetFullPath keeps the name relative but turns the slashes into the
    // platform's separators before cwd is prefixed.
    for (const auto& c : cases)
        EXPECT_EQ(FieldAfterStartingWith(c.arguments), c.expected) << c.what;
}

} // namespace
