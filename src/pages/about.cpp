#include "pages/about.h"

About::About(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
