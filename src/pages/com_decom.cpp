#include "pages/com_decom.h"

#include "pages/appearance.h"
#include "pages/file_times.h"
#include "pages/join_strings.h"
#include "pages/message_box.h"
#include "pages/program_folder.h"
#include "pages/translator_run.h"
#include "translator/command_forms.h"
#include "translator/extracted_translator.h"

#include <wx/button.h>
#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

namespace {

constexpr int kBorder = 5;
constexpr long kErrorBoxStyle = wxOK | wxCENTRE | wxICON_ERROR;
constexpr long kInfoBoxStyle = wxOK | wxCENTRE;

const char* const kSeparatorLine = "=============================";

// The pattern the user sees. GTK matches patterns case-sensitively and would read the blank after
// the semicolon as part of the second pattern, so the dialog gets case-free patterns instead;
// Windows matches without regard to case anyway.
const char* const kFilterDescription = "Symbian binary (*.exe; *.dll)";
wxString DialogWildcard()
{
#ifdef __WXGTK__
    return wxString(kFilterDescription) + "|*.[eE][xX][eE];*.[dD][lL][lL]";
#else
    return wxString(kFilterDescription) + "|*.exe;*.dll";
#endif
}

// The C locale's "%X", whatever locale the toolkit has set up.
wxString RunTimestamp()
{
    return wxDateTime::Now().Format("%H:%M:%S");
}

} // namespace

// What tells the three operations apart in the log and the message boxes.
struct ComDecom::OperationTexts {
    const char* startLine;
    const char* fileLine;
    const char* failureLine;
    const char* failureMessage;
    const char* doneWords;
    const char* successMessage;
};

ComDecom::ComDecom(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    m_buttonRow = new wxBoxSizer(wxHORIZONTAL);

    const wxString methods[] = {"deflate", "bytepair"};
    m_methodBox = new wxRadioBox(this, ID_METHOD, "Compression method", wxDefaultPosition, wxDefaultSize,
                                 WXSIZEOF(methods), methods, 0, wxRA_SPECIFY_COLS);
    m_mainSizer->Add(m_methodBox, 0, wxALL | wxALIGN_CENTER, kBorder);

    m_caption = new wxStaticText(this, wxID_ANY, "File for processing:");
    m_mainSizer->Add(m_caption, 0, wxLEFT | wxRIGHT, kBorder);

    m_pathField = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxHSCROLL);
    m_pathField->DragAcceptFiles(true);
    m_mainSizer->Add(m_pathField, 0, wxEXPAND | wxALL, kBorder);

    m_openFileButton = new wxButton(this, ID_OPEN_FILE, "Open file");
    m_buttonRow->Add(m_openFileButton, 0, wxALL, kBorder);
    m_compressButton = new wxButton(this, ID_COMPRESS, "Compress");
    m_buttonRow->Add(m_compressButton, 0, wxALL, kBorder);
    m_decompressButton = new wxButton(this, ID_DECOMPRESS, "Decompress");
    m_buttonRow->Add(m_decompressButton, 0, wxALL, kBorder);
    m_changeHeapSizeButton = new wxButton(this, ID_CHANGE_HEAP_SIZE, "Change HEAP size");
    m_buttonRow->Add(m_changeHeapSizeButton, 0, wxALL, kBorder);
    m_mainSizer->Add(m_buttonRow, 0, wxALIGN_CENTER, kBorder);

    m_log = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH);
    // From the toolkit's colour database: on GTK, wxColour("WHEAT") would parse the CSS colour.
    m_log->SetBackgroundColour(wxTheColourDatabase->Find("WHEAT"));
    appearance::KeepTextReadable(*m_log);
    m_mainSizer->Add(m_log, 1, wxEXPAND | wxALL, kBorder);

    SetSizer(m_mainSizer, true);

    Connect(ID_OPEN_FILE, -1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ComDecom::OnOpenFile));
    Connect(ID_COMPRESS, -1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ComDecom::OnCompress));
    Connect(ID_DECOMPRESS, -1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ComDecom::OnDecompress));
    Connect(ID_CHANGE_HEAP_SIZE, -1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ComDecom::OnChangeHeapSize));
    Connect(ID_METHOD, -1, wxEVT_COMMAND_RADIOBOX_SELECTED, wxCommandEventHandler(ComDecom::OnMethodSelected));
    m_pathField->Connect(wxID_ANY, -1, wxEVT_DROP_FILES, wxDropFilesEventHandler(ComDecom::OnDropFiles), nullptr, this);
}

ComDecom::~ComDecom() = default;

void ComDecom::OnMethodSelected(wxCommandEvent&)
{
    m_methodSelection = m_methodBox->GetSelection();
}

void ComDecom::OnOpenFile(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Select file...", ProgramFolder().GetFullPath(), "", DialogWildcard(),
                        wxFD_OPEN | wxFD_CHANGE_DIR, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() == wxID_OK) {
        m_pathField->Clear();
        m_pathField->AppendText(dialog.GetPath());
    }
}

void ComDecom::OnDropFiles(wxDropFilesEvent& event)
{
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!field)
        return;
    field->Clear();
    if (event.GetNumberOfFiles() < 1 || !event.GetFiles())
        return;
    // Only the first file counts, and only by its extension: whether it exists, is a folder or
    // is an image at all is for the translator to find out.
    wxString dropped = event.GetFiles()[0];
    // A folder may come with a trailing separator (on Windows either slash).
    while (dropped.length() > 1 && wxFileName::IsPathSeparator(dropped.Last()))
        dropped.RemoveLast();
    const wxFileName file(dropped);
    const wxString extension = file.GetExt().Lower();
    if (extension == "exe" || extension == "dll")
        field->AppendText(file.GetFullPath());
}

void ComDecom::TakeFileName(const wxString& name)
{
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{name}); // the event owns the list
    drop.SetEventObject(m_pathField);
    m_pathField->GetEventHandler()->ProcessEvent(drop);
}

void ComDecom::OnCompress(wxCommandEvent&)
{
    static const OperationTexts texts{"[%s] - Start compress",
                                      "\n[%s] - File for compress\n%s",
                                      "[%s] - Result: Unable to compress file",
                                      "Unable to compress file",
                                      "File compressed",
                                      "File was successfully compressed"};
    const wxString path = m_pathField->GetValue();
    if (path.empty())
        return;
    const wxString target = wxFileName(path).GetFullPath();
    RunOperation(
        texts, target,
        CompressCommand(CompressionMethodFromSelection(m_methodSelection), TranslatorPath().GetFullPath(), target));
}

void ComDecom::OnDecompress(wxCommandEvent&)
{
    static const OperationTexts texts{"[%s] - Start decompress",
                                      "\n[%s] - File for decompress\n%s",
                                      "[%s] - Result: Unable to decompress file",
                                      "Unable to decompress file",
                                      "File decompressed",
                                      "File was successfully decompressed"};
    const wxString path = m_pathField->GetValue();
    if (path.empty())
        return;
    const wxString target = wxFileName(path).GetFullPath();
    RunOperation(texts, target, DecompressCommand(TranslatorPath().GetFullPath(), target));
}

void ComDecom::OnChangeHeapSize(wxCommandEvent&)
{
    static const OperationTexts texts{
        "[%s] - Change HEAP size",    "\n[%s] - File\n%s", "[%s] - Result: Unable to change HEAP size",
        "Unable to change HEAP size", "HEAP size changed", "HEAP size successfully changed"};
    const wxString path = m_pathField->GetValue();
    if (path.empty())
        return;
    // Blanks around the value are a typing slip; anything else is passed on as one argument, and
    // the translator judges the number and says what is wrong with it.
    wxString heapMax = wxGetTextFromUser("Enter the maximum value in bytes\nExample: 4MB = 4000000 bytes",
                                         "Maximum HEAP size", "", nullptr, -1, -1, true);
    heapMax.Trim(true).Trim(false);
    if (heapMax.empty())
        return;
    const wxString target = wxFileName(path).GetFullPath();
    RunOperation(texts, target, ChangeHeapSizeCommand(TranslatorPath().GetFullPath(), heapMax, target));
}

void ComDecom::RunOperation(const OperationTexts& texts, const wxString& target, const TranslatorCommand& command)
{
    m_commandLine = command.DisplayText();
    // One stamp for the whole run, however long the translator takes.
    const wxString stamp = RunTimestamp();

    m_log->Clear();
    m_log->AppendText(wxString::Format(texts.startLine, stamp));
    m_log->AppendText(wxString::Format(texts.fileLine, stamp, target));
    m_log->AppendText(wxString::Format("\n%s\n[%s] - Result: ", kSeparatorLine, stamp));

    const std::optional<FileTime> before = ModificationTime(target);
    const TranslatorRun run = RunTranslator(command.arguments);
    if (!run.started) {
        ShowMessageBox("Failed to execute command", "Error", kErrorBoxStyle);
        return;
    }
    const std::optional<FileTime> after = ModificationTime(target);

    // The translator rewrites the file only when it succeeds; its exit status is not trusted.
    if (before == after) {
        m_log->Clear();
        m_log->AppendText(wxString::Format(texts.failureLine, stamp));
        if (!run.errors.empty())
            m_log->AppendText(wxString::Format("\n%s\nError:\n%s", kSeparatorLine, JoinStrings(run.errors, '\n')));
        ShowFirstLogLines();
        ShowMessageBox(texts.failureMessage, "Error", kErrorBoxStyle);
        return;
    }
    m_log->AppendText(texts.doneWords);
    const long resultLineEnd = m_log->GetLastPosition();
    // What the translator says beside a success is a warning the user should read (a heap size
    // that has no effect, say).
    if (!run.errors.empty())
        m_log->AppendText("\n" + JoinStrings(run.errors, '\n'));
    ShowFirstLogLines();
    // A long path wraps over several lines and can push the result below the visible lines.
    m_log->ShowPosition(resultLineEnd);
    ShowMessageBox(texts.successMessage, "Info", kInfoBoxStyle);
}

void ComDecom::ShowFirstLogLines()
{
    // Appending scrolled the log to its end; the result line is at its top.
    m_log->SetInsertionPoint(0);
    m_log->ShowPosition(0);
}
