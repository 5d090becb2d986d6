#include "pages/com_decom.h"

#include "pages/accessibility.h"
#include "pages/appearance.h"
#include "pages/file_times.h"
#include "pages/join_strings.h"
#include "pages/log_scroll.h"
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
#include <wx/weakref.h>

namespace {

constexpr int kBorder = 5;
constexpr long kErrorBoxStyle = wxOK | wxCENTRE | wxICON_ERROR;
constexpr long kInfoBoxStyle = wxOK | wxCENTRE;

const char* const kSeparatorLine = "=============================";

// The patterns the user sees: Symbian binaries first, then the applications of the phones before
// Symbian 9, which are .app files. GTK matches patterns case-sensitively and would read the blank
// after the semicolon as part of the second pattern, so the dialog gets case-free patterns
// instead; Windows matches without regard to case anyway.
const char* const kFilterDescription = "Symbian binary (*.exe; *.dll)";
const char* const kAppFilterDescription = "Symbian application (*.app)";
wxString DialogWildcard()
{
#ifdef __WXGTK__
    return wxString(kFilterDescription) + "|*.[eE][xX][eE];*.[dD][lL][lL]|" + kAppFilterDescription +
           "|*.[aA][pP][pP]";
#else
    return wxString(kFilterDescription) + "|*.exe;*.dll|" + kAppFilterDescription + "|*.app";
#endif
}

// The C locale's "%X", whatever locale the toolkit has set up.
wxString RunTimestamp()
{
    return wxDateTime::Now().Format("%H:%M:%S");
}

// Gives the keyboard focus back when an operation is over. While the translator runs the page's
// controls are disabled, and GTK then leaves the window without a focused control: the keyboard user would
// find Space dead and Tab starting again at the tab strip. The control that had the focus gets it
// back, or else the one that started the operation.
class FocusReturn {
public:
    explicit FocusReturn(const wxCommandEvent& event) : m_control(wxWindow::FindFocus())
    {
        if (!m_control)
            m_control = dynamic_cast<wxWindow*>(event.GetEventObject());
    }
    ~FocusReturn()
    {
        if (m_control)
            m_control->SetFocus();
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    wxWeakRef<wxWindow> m_control;
};

constexpr int kNotAnArrow = -2;
constexpr int kNoItem = -1;

// The item of a radio box next to the chosen one in the direction of an arrow key, as GTK's radio
// groups move: to the neighbour on the box's grid, and not past its edge (kNoItem there);
// kNotAnArrow for other keys. The box fills its rows first when it is given its columns, and its
// columns first when it is given its rows.
int ItemTowards(const wxRadioBox& box, int keyCode)
{
    int across = 0, down = 0;
    switch (keyCode) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        across = -1;
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        across = 1;
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        down = -1;
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        down = 1;
        break;
    default:
        return kNotAnArrow;
    }
    const int item = box.GetSelection();
    const int count = static_cast<int>(box.GetCount());
    // Only the dimension the box was given is to be trusted: GTK's box counts the other before
    // it has its items.
    const bool byColumns = box.HasFlag(wxRA_SPECIFY_ROWS);
    const int given = static_cast<int>(byColumns ? box.GetRowCount() : box.GetColumnCount());
    if (item < 0 || given < 1)
        return kNoItem;
    const int other = (count + given - 1) / given;
    const int columns = byColumns ? other : given;
    const int rows = byColumns ? given : other;
    const int column = (byColumns ? item / rows : item % columns) + across;
    const int row = (byColumns ? item % rows : item / columns) + down;
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return kNoItem;
    const int next = byColumns ? column * rows + row : row * columns + column;
    return next < count ? next : kNoItem;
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
    // The caption names the path field only to the eye; the log has no caption at all.
    SetAccessibleName(m_pathField, "File for processing");
    SetAccessibleName(m_log, "Operation log");

    SetSizer(m_mainSizer, true);

    Connect(ID_OPEN_FILE, -1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ComDecom::OnOpenFile));
    Connect(ID_COMPRESS, -1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ComDecom::OnCompress));
    Connect(ID_DECOMPRESS, -1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ComDecom::OnDecompress));
    Connect(ID_CHANGE_HEAP_SIZE, -1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(ComDecom::OnChangeHeapSize));
    Connect(ID_METHOD, -1, wxEVT_COMMAND_RADIOBOX_SELECTED, wxCommandEventHandler(ComDecom::OnMethodSelected));
    m_pathField->Connect(wxID_ANY, -1, wxEVT_DROP_FILES, wxDropFilesEventHandler(ComDecom::OnDropFiles), nullptr, this);
    m_methodBox->Bind(wxEVT_KEY_DOWN, &ComDecom::OnMethodArrowKey, this);
    MendRadioBoxKeys(m_methodBox);
}

ComDecom::~ComDecom() = default;

void ComDecom::OnMethodSelected(wxCommandEvent&)
{
    m_methodSelection = m_methodBox->GetSelection();
}

void ComDecom::OnMethodArrowKey(wxKeyEvent& event)
{
    // GTK's radio box moves only the focus with the arrow keys and leaves the chosen method where
    // it was, so the method a keyboard user sees focused is not the one that runs. As in GTK's own
    // radio groups, an arrow key chooses the method it moves to.
    const int next = event.HasAnyModifiers() ? kNoItem : ItemTowards(*m_methodBox, event.GetKeyCode());
    if (next == kNotAnArrow) {
        event.Skip();
        return;
    }
    if (next == kNoItem)
        return; // the edge of the box: the focus stays, as in GTK's groups
    m_methodBox->SetSelection(next);
    m_methodBox->SetFocus(); // onto the chosen button
    m_methodSelection = next;
}

void ComDecom::OnOpenFile(wxCommandEvent& event)
{
    const FocusReturn focus(event);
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
    if (extension == "exe" || extension == "dll" || extension == "app")
        field->AppendText(file.GetFullPath());
}

void ComDecom::TakeFileName(const wxString& name)
{
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, new wxString[1]{name}); // the event owns the list
    drop.SetEventObject(m_pathField);
    m_pathField->GetEventHandler()->ProcessEvent(drop);
}

void ComDecom::OnCompress(wxCommandEvent& event)
{
    const FocusReturn focus(event);
    static const OperationTexts texts{"[%s] - Start compress",
                                      "\n[%s] - File for compress\n%s",
                                      "[%s] - Result: Unable to compress file",
                                      "Unable to compress file",
                                      "File compressed",
                                      "File was successfully compressed"};
    const wxString path = m_pathField->GetValue();
    if (path.empty())
        return;
    const appearance::StillTransitions still;
    const wxString target = wxFileName(path).GetFullPath();
    RunOperation(
        texts, target,
        CompressCommand(CompressionMethodFromSelection(m_methodSelection), TranslatorPath().GetFullPath(), target));
}

void ComDecom::OnDecompress(wxCommandEvent& event)
{
    const FocusReturn focus(event);
    static const OperationTexts texts{"[%s] - Start decompress",
                                      "\n[%s] - File for decompress\n%s",
                                      "[%s] - Result: Unable to decompress file",
                                      "Unable to decompress file",
                                      "File decompressed",
                                      "File was successfully decompressed"};
    const wxString path = m_pathField->GetValue();
    if (path.empty())
        return;
    const appearance::StillTransitions still;
    const wxString target = wxFileName(path).GetFullPath();
    RunOperation(texts, target, DecompressCommand(TranslatorPath().GetFullPath(), target));
}

void ComDecom::OnChangeHeapSize(wxCommandEvent& event)
{
    const FocusReturn focus(event);
    static const OperationTexts texts{
        "[%s] - Change HEAP size",    "\n[%s] - File\n%s", "[%s] - Result: Unable to change HEAP size",
        "Unable to change HEAP size", "HEAP size changed", "HEAP size successfully changed"};
    const wxString path = m_pathField->GetValue();
    if (path.empty())
        return;
    const appearance::StillTransitions still;
    // Blanks around the value are a typing slip; anything else is passed on as one argument, and
    // the translator judges the number and says what is wrong with it.
    wxTextEntryDialog prompt(nullptr, "Enter the maximum value in bytes\nExample: 4MB = 4000000 bytes",
                             "Maximum HEAP size", "", wxTextEntryDialogStyle | wxCENTRE);
    SetAccessibleRole(&prompt, AccessibleRole::Dialog); // a plain window to a screen reader otherwise
    wxString heapMax = prompt.ShowModal() == wxID_OK ? prompt.GetValue() : wxString();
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
    ScrollIntoView(*m_log, resultLineEnd);
    ShowMessageBox(texts.successMessage, "Info", kInfoBoxStyle);
}

void ComDecom::ShowFirstLogLines()
{
    // Appending scrolled the log to its end; the result line is at its top.
    m_log->SetInsertionPoint(0);
    m_log->ShowPosition(0);
}
