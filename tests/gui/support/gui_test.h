#pragma once
// Support for GUI tests: real windows under Xvfb, modal dialogs answered through wxWidgets' own
// testing hooks (wx/testing.h). Every GUI test executable links gui_test_support, which brings
// the test main.
#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textdlg.h>
#include <wx/wx.h>

namespace guitest {

// Lets the toolkit handle pending events for about `ms` milliseconds (mapping, layout, timers).
void PumpEvents(int ms = 200);

// While one exists, a modal dialog that no expectation answers is shown for real (the test reads
// it off the screen and closes it itself) instead of being cancelled as unexpected.
class LetDialogsShow {
public:
    LetDialogsShow();
    ~LetDialogsShow();
    LetDialogsShow(const LetDialogsShow&) = delete;
    LetDialogsShow& operator=(const LetDialogsShow&) = delete;
};

// Sends a click to a button as the toolkit would, through the button's own event handlers.
void Click(wxWindow* button);

// A message box whose text and caption are checked; answers with `id`.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialogBase, ExpectMessageBox> {
public:
    ExpectMessageBox(wxString message, wxString caption, int id = wxID_OK)
        : m_message(std::move(message)), m_caption(std::move(caption)), m_id(id)
    {}

protected:
    int OnInvoked(wxMessageDialogBase* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), m_message.utf8_string());
        EXPECT_EQ(dialog->GetCaption().utf8_string(), m_caption.utf8_string());
        return m_id;
    }

private:
    wxString m_message, m_caption;
    int m_id;
};

// A text entry dialog (wxGetTextFromUser) answered with `value`, then OK or `id`.
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
public:
    explicit ExpectTextEntry(wxString value, int id = wxID_OK) : m_value(std::move(value)), m_id(id) {}
    // The same expectation that also checks the dialog's message and caption. (Returns a copy:
    // wxTEST_DIALOG binds its expectations to const references, so a reference would dangle.)
    ExpectTextEntry Expecting(wxString message, wxString caption) const
    {
        ExpectTextEntry checked(*this);
        checked.m_message = std::move(message);
        checked.m_caption = std::move(caption);
        checked.m_check = true;
        return checked;
    }

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override;

private:
    wxString m_value;
    int m_id;
    wxString m_message, m_caption;
    bool m_check = false;
};

// A file dialog that picks `path` (which must exist: the GTK chooser only selects existing files
// in open mode) and answers with `id`. `inspect`, when given, sees the dialog first.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    explicit ExpectFileDialog(wxString path, int id = wxID_OK, std::function<void(wxFileDialog*)> inspect = {})
        : m_path(std::move(path)), m_id(id), m_inspect(std::move(inspect))
    {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override;

private:
    wxString m_path;
    int m_id;
    std::function<void(wxFileDialog*)> m_inspect;
};

} // namespace guitest
