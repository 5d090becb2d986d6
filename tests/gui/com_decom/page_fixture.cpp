/*
 * Implements the shared fixture and file helpers behind the ComDecom page tests. SetUp builds a
 * frame holding a notebook with one ComDecom page, pumps events so it is shown and laid out, and
 * creates a scratch folder that WorkPath and CopyToWork write into. TearDown undoes this in order:
 * it deletes the frame, restores the working folder, removes the scratch folder, then restores the
 * translator path and clears the steps variable that UseBuiltTranslator and UseFakeTranslator
 * change. Controls are found among the page's children by type (single-line or multi-line text) or
 * by id. The free helpers move wxString paths to the standard library through UTF-8, read and
 * write files in binary, and run the built translator directly to get the stderr lines the page's
 * log is compared with.
 */
#include "page_fixture.h"

#include "system_side.h"

#include "support/corpus.h"
#include "support/process.h"
#include "translator/extracted_translator.h"

#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/utils.h>

#include <fake_translator.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace comdecom {

// Goes through UTF-8 and std::u8string so a name in any script survives; a path built from a plain
// std::string would be read in the narrow system encoding on Windows.
std::filesystem::path FsPath(const wxString& path)
{
    const std::string utf8 = path.utf8_string();
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void WriteText(const wxString& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when WriteText returns; a file that cannot be opened is skipped without any report.
    std::ofstream(FsPath(path), std::ios::binary) << text;
}

// Binary mode splits on '\n' only, so a "\r\n" file keeps its '\r' at each line end; a missing
// file gives an empty vector.
std::vector<std::string> ReadLines(const wxString& path)
{
    std::vector<std::string> lines;
    std::ifstream in(FsPath(path), std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

wxString CorpusImage(const char* relativePath)
{
    // Returns an empty string when the corpus or the image is absent; tests call empty() on the
    // result to decide whether to skip.
    const std::optional<std::filesystem::path> image = quarnel::test::corpusFile(relativePath);
    return image ? wxString(image->native()) : wxString();
}

std::vector<std::uint8_t> ReadBytes(const wxString& path)
{
    std::ifstream in(FsPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, size_t offset)
{
    // A word that would run past the end reads as 0 instead of failing: a 4-byte vector read at
    // offset 1 gives 0.
    if (offset + 4 > bytes.size())
        return 0;
    // Little-endian: the bytes 01 02 03 04 at the offset give 0x04030201.
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
           std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

// Keeps only standard error, the part the page shows in its log; standard output and the exit
// status are dropped.
std::vector<std::string> RunPetran(const std::vector<std::string>& arguments)
{
    const quarnel::test::ProcessResult run = quarnel::test::runProcess(PETRAN_EXE, arguments);
    std::vector<std::string> lines;
    std::istringstream errors(run.err);
    for (std::string line; std::getline(errors, line);) {
        // A trailing '\r' is removed so output with CRLF line ends still matches the lines
        // expected in the page's log.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Called by wxTEST_DIALOG when the expected message box opens; always answers wxID_OK.
int ExpectBox::OnInvoked(wxMessageDialogBase* dialog) const
{
    EXPECT_EQ(dialog->GetMessage().utf8_string(), m_message.utf8_string());
    EXPECT_EQ(dialog->GetCaption().utf8_string(), m_caption.utf8_string());
    const long style = dialog->GetMessageDialogStyle();
    // Only the icon bits are compared, so other style bits can differ without failing this check.
    EXPECT_EQ(style & wxICON_MASK, m_icon) << "icon of \"" << m_message.utf8_string() << "\"";
    EXPECT_TRUE(style & wxOK);
    // The box must offer a single OK button: any Cancel or Yes/No fails.
    EXPECT_FALSE(style & (wxCANCEL | wxYES_NO));
    return wxID_OK;
}

void ExpectLog(const wxString& log, const wxString& expected)
{
    // Anchored at the start and limited to real clock values, e.g. "[23:59:59]" but not
    // "[24:00:00]"; static, so it is compiled only once.
    static const std::regex stampAtStart(R"(^\[([01]\d|2[0-3]):[0-5]\d:[0-5]\d\])");
    const std::string text = log.utf8_string();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, stampAtStart)) << "no timestamp at the start of:\n" << text;
    wxString filled = expected;
    // For "[09:05:07]", match.str().substr(1, 8) is "09:05:07", and every {T} takes that value, so
    // every stamp in the log must match the first one.
    filled.Replace("{T}", wxString::FromUTF8(match.str().substr(1, 8)));
    EXPECT_EQ(text, filled.utf8_string());
}

void PageTest::SetUp()
{
    // Saved before any test code runs, because TranslatorPath() is state shared across tests that
    // they overwrite.
    m_savedCwd = wxGetCwd();
    m_savedTranslator = TranslatorPath();

    m_frame = new wxFrame(nullptr, wxID_ANY, "ComDecom test", wxDefaultPosition, wxSize(480, 310));
    auto* notebook = new wxNotebook(m_frame, wxID_ANY);
    m_page = new ComDecom(notebook);
    notebook->AddPage(m_page, "Main window");
    m_frame->Show();
    // Lets the frame be shown and laid out before tests ask for sizes or visible lines.
    guitest::PumpEvents(100);

    // Each test gets a new empty folder; m_workDir holds its native path for WorkPath.
    m_scratch = std::make_unique<quarnel::test::ScratchFolder>();
    m_workDir = wxString(m_scratch->path().native());
}

void PageTest::TearDown()
{
    // Destroy only schedules the deletion; ProcessIdle carries it out, so the page is gone before
    // the next SetUp builds another.
    m_frame->Destroy();
    wxTheApp->ProcessIdle();
    // The open-file dialog moves the current folder; put it back before the folder goes.
    wxSetWorkingDirectory(m_savedCwd);
    m_scratch.reset();
    TranslatorPath() = m_savedTranslator;
    // Cleared so that a later test does not start its fake translator with this test's steps.
    wxUnsetEnv(fake::kStepsVariable);
}

wxTextCtrl* PageTest::PathField() const
{
    // Takes the first single-line text child, which the layout test shows to be the only one;
    // otherwise it records a non-fatal failure and returns null.
    for (wxWindow* child : m_page->GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && !text->IsMultiLine())
            return text;
    ADD_FAILURE() << "no path field";
    return nullptr;
}

wxTextCtrl* PageTest::Log() const
{
    for (wxWindow* child : m_page->GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child); text && text->IsMultiLine())
            return text;
    ADD_FAILURE() << "no operation log";
    return nullptr;
}

wxButton* PageTest::Button(int id) const
{
    // FindWindow searches the page and its descendants by id; a missing or non-button window gives
    // null and a failure.
    auto* button = dynamic_cast<wxButton*>(m_page->FindWindow(id));
    EXPECT_NE(button, nullptr) << "no button " << id;
    return button;
}

wxRadioBox* PageTest::MethodBox() const
{
    // Returns null without recording a failure; each caller asserts on the result itself.
    return dynamic_cast<wxRadioBox*>(m_page->FindWindow(ComDecom::ID_METHOD));
}

void PageTest::Drop(const wxArrayString& names)
{
    // A fatal ASSERT in a void helper returns from Drop only; the test goes on, with a failure
    // recorded.
    ASSERT_TRUE(DropFiles(PathField(), names)) << "the path field takes no dropped files";
}

void PageTest::SelectMethod(int index)
{
    wxRadioBox* box = MethodBox();
    ASSERT_NE(box, nullptr);
    box->SetSelection(index); // sends no event; the user's click does
    wxCommandEvent event(wxEVT_RADIOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(index);
    // ProcessWindowEvent runs the box's handlers, and a command event then passes up to the page,
    // as it would after a real click.
    box->ProcessWindowEvent(event);
}

wxString PageTest::WorkPath(const wxString& name) const
{
    return m_workDir + wxFILE_SEP_PATH + name;
}

wxString PageTest::CopyToWork(const wxString& source, const wxString& name, std::filesystem::perms mode)
{
    const wxString copy = WorkPath(name);
    // wxCopyFile overwrites an existing file by default, so reusing a name such as "target.exe"
    // replaces the earlier copy.
    EXPECT_TRUE(wxCopyFile(source, copy)) << source << " -> " << copy;
    // The corpus is read-only, and so would the copy be (on Windows: the read-only attribute).
    std::error_code ignored;
    // Errors are ignored: if the mode cannot be set the copy keeps its mode. By default it gets
    // owner read and write.
    std::filesystem::permissions(FsPath(copy), mode, ignored);
    return copy;
}

void PageTest::UseBuiltTranslator()
{
    // owner_all includes the execute bit, which the copy needs to be run on POSIX.
    TranslatorPath() = wxFileName(CopyToWork(PETRAN_EXE, "petran.exe", std::filesystem::perms::owner_all));
}

void PageTest::UseFakeTranslator(const std::string& steps)
{
    // A name with a blank, as a translator in a folder like "Program Files" has.
    const wxString fake = WorkPath("fake translator.exe");
    // Copied once per test; later calls only change the steps in the environment variable.
    if (!wxFileExists(fake))
        CopyToWork(FAKE_TRANSLATOR_EXE, "fake translator.exe", std::filesystem::perms::owner_all);
    TranslatorPath() = wxFileName(fake);
    // The steps travel through the environment, so they apply to the next run the page starts.
    wxSetEnv(fake::kStepsVariable, wxString::FromUTF8(steps));
}

} // namespace comdecom
