#include "pages/message_box.h"

#include "pages/accessibility.h"

#include <wx/msgdlg.h>

#ifdef __WXGTK__
#include <wx/generic/msgdlgg.h>
// The toolkit's drawn box. It builds its window only as it shows, and a screen reader takes it for
// a plain window, which it would not read out when it shows: it is an alert.
class MessageBoxDialog : public wxGenericMessageDialog {
public:
    using wxGenericMessageDialog::wxGenericMessageDialog;
    bool Show(bool show = true) override
    {
        if (show)
            SetAccessibleRole(this, AccessibleRole::Alert);
        return wxGenericMessageDialog::Show(show);
    }
};
#else
using MessageBoxDialog = wxMessageDialog;
#endif

void ShowMessageBox(const wxString& message, const wxString& caption, long style)
{
    // The toolkit's rule for a box whose style names no icon.
    if ((style & wxICON_MASK) == 0)
        style |= wxICON_INFORMATION;
    MessageBoxDialog box(nullptr, message, caption, style);
    box.ShowModal();
}
