#include "pages/log_scroll.h"

void ScrollIntoView(wxTextCtrl& text, long position)
{
    // GTK's text view scrolls only as far as the place needs.
    text.ShowPosition(position);
}
