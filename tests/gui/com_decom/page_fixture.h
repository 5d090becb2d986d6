#pragma once
// A ComDecom in a frame of its own (a notebook page, as in the main window), a private working
// folder, and the translator the page runs: a copy of the built one or of the fake translator.
#include "gui_test.h"
#include "pages/com_decom.h"
#include "support/files.h"

#include <wx/filename.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace comdecom {

// Full path of a corpus image, or "" when the corpus (or that image) is not there.
wxString CorpusImage(const char* relativePath);

// The path as the standard library takes it (wide on Windows, so any name works).
std::filesystem::path FsPath(const wxString& path);

std::vector<std::uint8_t> ReadBytes(const wxString& path);
void WriteText(const wxString& path, const std::string& text);
// The lines of a text file, without their line ends.
std::vector<std::string> ReadLines(const wxString& path);
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, size_t offset);

// Runs the built translator directly (not through the page); returns its standard error lines.
std::vector<std::string> RunPetran(const std::vector<std::string>& arguments);

// A message box with its text, caption and icon checked (the toolkit adds the information icon
// when none is asked for).
class ExpectBox : public wxExpectModalBase<wxMessageDialogBase, ExpectBox> {
public:
    ExpectBox(wxString message, wxString caption, long icon)
        : m_message(std::move(message)), m_caption(std::move(caption)), m_icon(icon)
    {}

protected:
    int OnInvoked(wxMessageDialogBase* dialog) const override;

private:
    wxString m_message, m_caption;
    long m_icon;
};
inline ExpectBox ErrorBox(const wxString& message)
{
    return ExpectBox(message, "Error", wxICON_ERROR);
}
inline ExpectBox InfoBox(const wxString& message)
{
    return ExpectBox(message, "Info", wxICON_INFORMATION);
}

// Compares a log with `expected`, in which every "{T}" stands for the run's timestamp: the
// HH:MM:SS found at the start of the log, the same in every line.
void ExpectLog(const wxString& log, const wxString& expected);

class PageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    wxTextCtrl* PathField() const;
    wxTextCtrl* Log() const;
    wxButton* Button(int id) const;
    wxRadioBox* MethodBox() const;

    // Drops `names` onto the path field through the drop target it really has.
    void Drop(const wxArrayString& names);
    void Choose(const wxString& path) { Drop(wxArrayString(1, &path)); }
    // Selects a choice of the radio box as a click on it does.
    void SelectMethod(int index);

    wxString WorkPath(const wxString& name) const;
    // A copy that this user can read and write (and run, with owner_all).
    wxString CopyToWork(const wxString& source, const wxString& name,
                        std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write);
    // The page runs a copy of the built translator.
    void UseBuiltTranslator();
    // The page runs a copy of the fake translator that takes these steps (fake_translator.h).
    void UseFakeTranslator(const std::string& steps);

    wxFrame* m_frame = nullptr;
    ComDecom* m_page = nullptr;
    wxString m_workDir;

private:
    std::unique_ptr<quarnel::test::ScratchFolder> m_scratch;
    wxString m_savedCwd;
    wxFileName m_savedTranslator;
};

} // namespace comdecom
