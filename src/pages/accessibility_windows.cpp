#include "pages/accessibility.h"

// The native controls and boxes of Windows carry their own names and roles, and the arrow keys
// choose in a radio group; Tab leaves it either way.
void SetAccessibleName(wxWindow*, const wxString&) {}
void SetAccessibleRole(wxWindow*, AccessibleRole) {}
void QuietenPageRemoval(wxNotebook*) {}
void MendRadioBoxKeys(wxRadioBox*) {}
