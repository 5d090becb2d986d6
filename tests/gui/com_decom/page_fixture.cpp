#include "page_fixture.h"

#include "translator/extracted_translator.h"

#include <wx/dnd.h>
#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

extern char** environ;

namespace comdecom {

wxString CorpusImage(const char* relativePath)
{
    const wxString path = wxString(QUARNEL_CORPUS_DIR) + "/" + relativePath;
    return wxFileName::FileExists(path) ? path : wxString();
}

std::vector<std::uint8_t> ReadBytes(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, size_t offset)
{
    if (offset + 4 > bytes.size())
        return 0;
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
           std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

std::vector<std::string> RunPetran(const std::vector<std::string>& arguments)
{
    std::string errorsPath = wxFileName::GetTempDir().utf8_string() + "/comdecom-petran-XXXXXX";
    const int errorsFd = ::mkstemp(errorsPath.data());
    EXPECT_GE(errorsFd, 0);
    std::vector<char*> argv{const_cast<char*>(PETRAN_EXE)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorsFd, 2);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, PETRAN_EXE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(errorsFd);

    std::vector<std::string> lines;
    std::ifstream in(errorsPath);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ::unlink(errorsPath.c_str());
    return lines;
}

int ExpectBox::OnInvoked(wxMessageDialogBase* dialog) const
{
    EXPECT_EQ(dialog->GetMessage().utf8_string(), m_message.utf8_string());
    EXPECT_EQ(dialog->GetCaption().utf8_string(), m_caption.utf8_string());
    const long style = dialog->GetMessageDialogStyle();
    EXPECT_EQ(style & wxICON_MASK, m_icon) << "icon of \"" << m_message.utf8_string() << "\"";
    EXPECT_TRUE(style & wxOK);
    EXPECT_FALSE(style & (wxCANCEL | wxYES_NO));
    return wxID_OK;
}

void ExpectLog(const wxString& log, const wxString& expected)
{
    static const std::regex stampAtStart(R"(^\[([01]\d|2[0-3]):[0-5]\d:[0-5]\d\])");
    const std::string text = log.utf8_string();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(text, match, stampAtStart)) << "no timestamp at the start of:\n" << text;
    wxString filled = expected;
    filled.Replace("{T}", wxString::FromUTF8(match.str().substr(1, 8)));
    EXPECT_EQ(text, filled.utf8_string());
}

void PageTest::SetUp()
{
    m_savedCwd = wxGetCwd();
    m_savedTranslator = TranslatorPath();

    m_frame = new wxFrame(nullptr, wxID_ANY, "ComDecom test", wxDefaultPosition, wxSize(480, 310));
    auto* notebook = new wxNotebook(m_frame, wxID_ANY);
    m_page = new ComDecom(notebook);
    notebook->AddPage(m_page, "Main window");
    m_frame->Show();
    guitest::PumpEvents(100);

    const wxString pattern = wxFileName::GetTempDir() + "/comdecom-test-XXXXXX";
    wxCharBuffer buffer = pattern.fn_str();
    ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
    m_workDir = wxString(buffer.data(), *wxConvFileName);
}

void PageTest::TearDown()
{
    m_frame->Destroy();
    wxTheApp->ProcessIdle();
    // The open-file dialog moves the current folder; put it back before the folder goes.
    wxSetWorkingDirectory(m_savedCwd);
    if (!m_workDir.empty())
        wxFileName::Rmdir(m_workDir, wxPATH_RMDIR_RECURSIVE);
    TranslatorPath() = m_savedTranslator;
}

wxTextCtrl* PageTest::PathField() const
{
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
    auto* button = dynamic_cast<wxButton*>(m_page->FindWindow(id));
    EXPECT_NE(button, nullptr) << "no button " << id;
    return button;
}

wxRadioBox* PageTest::MethodBox() const
{
    return dynamic_cast<wxRadioBox*>(m_page->FindWindow(ComDecom::ID_METHOD));
}

void PageTest::Drop(const wxArrayString& names)
{
    auto* target = dynamic_cast<wxFileDropTarget*>(PathField()->GetDropTarget());
    ASSERT_NE(target, nullptr) << "the path field takes no dropped files";
    target->OnDropFiles(0, 0, names);
}

void PageTest::SelectMethod(int index)
{
    wxRadioBox* box = MethodBox();
    ASSERT_NE(box, nullptr);
    box->SetSelection(index); // sends no event; the user's click does
    wxCommandEvent event(wxEVT_RADIOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(index);
    box->ProcessWindowEvent(event);
}

wxString PageTest::WorkPath(const wxString& name) const
{
    return m_workDir + "/" + name;
}

wxString PageTest::CopyToWork(const wxString& source, const wxString& name)
{
    const wxString copy = WorkPath(name);
    EXPECT_TRUE(wxCopyFile(source, copy)) << source << " -> " << copy;
    ::chmod(copy.fn_str(), 0600); // the corpus is read-only, and so would the copy be
    return copy;
}

void PageTest::UseBuiltTranslator()
{
    const wxString copy = CopyToWork(PETRAN_EXE, "petran");
    ::chmod(copy.fn_str(), 0700);
    TranslatorPath() = wxFileName(copy);
}

void PageTest::UseScriptTranslator(const std::string& body)
{
    const wxString script = WorkPath("fake translator");
    std::ofstream(script.utf8_string()) << "#!/bin/bash\ntarget=\"${@: -1}\"\n" << body << "\n";
    ::chmod(script.fn_str(), 0700);
    TranslatorPath() = wxFileName(script);
}

} // namespace comdecom
