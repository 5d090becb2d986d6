#include "pages/accessibility.h"

#include <wx/event.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/string.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <optional>

namespace {

// The object a screen reader sees for the window: the GTK window itself for a box, the widget
// that takes the keyboard focus for a control (the text view of a text area, not its scrolled
// frame).
AtkObject* AccessibleOf(wxWindow* window)
{
    GtkWidget* widget = window->IsTopLevel() ? static_cast<GtkWidget*>(window->GetHandle()) : window->GetConnectWidget();
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

AtkRole AtkRoleOf(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Link:
        return ATK_ROLE_LINK;
    case AccessibleRole::Alert:
        return ATK_ROLE_ALERT;
    case AccessibleRole::Dialog:
        break;
    }
    return ATK_ROLE_DIALOG;
}

int ArrowKeyCode(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return WXK_LEFT;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return WXK_RIGHT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return WXK_UP;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return WXK_DOWN;
    default:
        return 0;
    }
}

// Tab and Shift+Tab (without Ctrl, which turns the notebook's pages): the direction GTK moves the
// focus in, or nothing for other keys.
std::optional<GtkDirectionType> TabDirection(const GdkEventKey& key)
{
    if (key.state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))
        return std::nullopt;
    switch (key.keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
        return (key.state & GDK_SHIFT_MASK) ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD;
    case GDK_KEY_ISO_Left_Tab:
        return GTK_DIR_TAB_BACKWARD;
    default:
        return std::nullopt;
    }
}

// GTK emits "event" on a widget before the signal of the event's own kind ("key-press-event"),
// which the toolkit's radio box handles.
gboolean OnRadioButtonEvent(GtkWidget* widget, GdkEvent* event, gpointer data)
{
    if (event->type != GDK_KEY_PRESS)
        return FALSE;
    // The toolkit turns Tab here into a move among the page's own controls, and Shift+Tab from the
    // page's first control then lands on that control again: the user could never get back to
    // the tab strip. The window moves the focus instead, as its Tab binding does from any other
    // control.
    if (const std::optional<GtkDirectionType> direction = TabDirection(event->key)) {
        GtkWidget* const window = gtk_widget_get_toplevel(widget);
        if (!GTK_IS_WINDOW(window))
            return FALSE;
        g_signal_emit_by_name(window, "move-focus", *direction);
        return TRUE;
    }
    const int code = ArrowKeyCode(event->key.keyval);
    if (code == 0)
        return FALSE;
    auto* box = static_cast<wxRadioBox*>(data);
    wxKeyEvent keyDown(wxEVT_KEY_DOWN);
    keyDown.m_keyCode = code;
    keyDown.m_shiftDown = (event->key.state & GDK_SHIFT_MASK) != 0;
    keyDown.m_controlDown = (event->key.state & GDK_CONTROL_MASK) != 0;
    keyDown.m_altDown = (event->key.state & GDK_MOD1_MASK) != 0;
    keyDown.SetEventObject(box);
    keyDown.SetId(box->GetId());
    return box->HandleWindowEvent(keyDown) ? TRUE : FALSE;
}

void ConnectRadioButtons(GtkWidget* widget, gpointer box)
{
    if (GTK_IS_RADIO_BUTTON(widget))
        g_signal_connect(widget, "event", G_CALLBACK(OnRadioButtonEvent), box);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), ConnectRadioButtons, box);
}

} // namespace

void SetAccessibleName(wxWindow* control, const wxString& name)
{
    if (AtkObject* accessible = AccessibleOf(control))
        atk_object_set_name(accessible, name.utf8_str());
}

void SetAccessibleRole(wxWindow* window, AccessibleRole role)
{
    if (AtkObject* accessible = AccessibleOf(window))
        atk_object_set_role(accessible, AtkRoleOf(role));
}

void QuietenPageRemoval(wxNotebook* notebook)
{
    // The toolkit removes the pages one by one when the notebook is destroyed, after this event.
    // GTK tells a listening screen reader of each removal and, in doing so, asks for the removed
    // page's tab label, which it only looks up while the tabs are shown.
    notebook->Bind(wxEVT_DESTROY, [notebook](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == notebook)
            gtk_notebook_set_show_tabs(GTK_NOTEBOOK(notebook->GetHandle()), FALSE);
    });
}

void MendRadioBoxKeys(wxRadioBox* box)
{
    ConnectRadioButtons(static_cast<GtkWidget*>(box->GetHandle()), box);
}
