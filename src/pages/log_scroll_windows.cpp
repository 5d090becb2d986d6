#include "pages/log_scroll.h"

#include <windows.h>

void ScrollIntoView(wxTextCtrl& text, long position)
{
    // The toolkit's ShowPosition makes the place's line the first one shown, even when it is in
    // view already: the lines above it would go out of sight. So it is scrolled by hand.
    const auto control = static_cast<HWND>(text.GetHWND());
    const auto lineOf = [control](long place) {
        return static_cast<long>(SendMessageW(control, EM_LINEFROMCHAR, static_cast<WPARAM>(place), 0));
    };
    const long line = lineOf(position);
    const long first = static_cast<long>(SendMessageW(control, EM_GETFIRSTVISIBLELINE, 0, 0));
    long bottom = 0;
    if (text.HitTest(wxPoint(4, text.GetClientSize().y - 4), &bottom) == wxTE_HT_UNKNOWN)
        bottom = position;
    const long last = lineOf(bottom);
    if (line < first)
        SendMessageW(control, EM_LINESCROLL, 0, line - first);
    else if (line > last)
        SendMessageW(control, EM_LINESCROLL, 0, line - last);
}
