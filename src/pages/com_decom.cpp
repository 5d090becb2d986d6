#include "pages/com_decom.h"

ComDecom::ComDecom(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
