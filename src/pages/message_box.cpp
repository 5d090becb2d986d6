#include "pages/message_box.h"

#include <wx/msgdlg.h>

#ifdef __WXGTK__
#include <wx/generic/msgdlgg.h>
using MessageBoxDialog = wxGenericMessageDialog;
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
