#pragma once
#include <wx/panel.h>

// The "About" page: logo, credits, description and the link to the user guide.
class About : public wxPanel {
public:
    explicit About(wxWindow* parent);
};
