#pragma once
#include <wx/panel.h>

// The "Main window" page: compression method, file choice, the three operations and their log.
class ComDecom : public wxPanel {
public:
    explicit ComDecom(wxWindow* parent);
};
