#pragma once
// Where the toolkit's controls fall short for keyboard and screen reader users on GTK: what a
// screen reader is told (a name for a text area without a label of its own, the role of a drawn
// link or of a box: the controls' ATK objects, which at-spi hands to the reader) and the arrow
// keys of a radio box. On Windows the native controls and boxes already do it right, and these
// calls leave them as they are.
class wxNotebook;
class wxRadioBox;
class wxString;
class wxWindow;

enum class AccessibleRole {
    Link,   // a control that opens an address
    Alert,  // a message box: read out as soon as it shows
    Dialog, // a box that asks for input
};

void SetAccessibleName(wxWindow* control, const wxString& name);
void SetAccessibleRole(wxWindow* window, AccessibleRole role);

// GTK's notebook, when it removes a page while a screen reader listens, reads the tab of the page
// it has already let go and complains on standard error (once per page at every close). This makes
// the notebook's destruction skip that reading.
void QuietenPageRemoval(wxNotebook* notebook);

// GTK's radio box takes the arrow keys before the program sees them, and only moves the focus
// with them. This gives the box's own wxEVT_KEY_DOWN handlers the arrow keys first; a handler
// that does not skip the event has dealt with the key. It also takes Tab and Shift+Tab from the
// toolkit, whose own moves out of the box can't get back past the box to the tab strip, and moves
// the focus as GTK does everywhere else in the window.
void MendRadioBoxKeys(wxRadioBox* box);
