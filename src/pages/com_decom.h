#pragma once
#include <wx/panel.h>

class wxBoxSizer;
class wxButton;
class wxDropFilesEvent;
class wxKeyEvent;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;
struct TranslatorCommand;

// The "Main window" page: the compression method, the file to work on, the three operations on
// it (each one run of the translator) and the log of the last operation.
class ComDecom : public wxPanel {
public:
    // Window ids of the controls whose events the page handles.
    enum {
        ID_METHOD = 1000,
        ID_OPEN_FILE = 1001,
        ID_COMPRESS = 1002,
        ID_DECOMPRESS = 1003,
        ID_CHANGE_HEAP_SIZE = 1004,
    };

    explicit ComDecom(wxWindow* parent);
    ~ComDecom() override;

    // 0 deflate, 1 bytepair: the radio box's selection.
    int MethodSelection() const { return m_methodSelection; }
    // The command text of the last run that got as far as building it.
    const wxString& CommandLine() const { return m_commandLine; }

    void OnMethodSelected(wxCommandEvent& event);
    void OnMethodArrowKey(wxKeyEvent& event);
    void OnOpenFile(wxCommandEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    // Puts a file named outside the window (on the program's command line) into the path field
    // exactly as a drop of that one file would.
    void TakeFileName(const wxString& name);
    void OnCompress(wxCommandEvent& event);
    void OnDecompress(wxCommandEvent& event);
    void OnChangeHeapSize(wxCommandEvent& event);

private:
    struct OperationTexts;
    void RunOperation(const OperationTexts& texts, const wxString& target, const TranslatorCommand& command);
    void ShowFirstLogLines();

    int m_methodSelection = 0;
    wxString m_commandLine;
    wxStaticText* m_caption = nullptr;
    wxTextCtrl* m_pathField = nullptr;
    wxTextCtrl* m_log = nullptr;
    wxButton* m_openFileButton = nullptr;
    wxButton* m_compressButton = nullptr;
    wxButton* m_decompressButton = nullptr;
    wxRadioBox* m_methodBox = nullptr;
    wxBoxSizer* m_mainSizer = nullptr;
    wxBoxSizer* m_buttonRow = nullptr;
    wxButton* m_changeHeapSizeButton = nullptr;
};
