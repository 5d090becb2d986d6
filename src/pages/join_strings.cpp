/*
 * The separator goes only between neighbours: {a, b, c} with ',' gives a,b,c; no strings give
 * empty.
 */
#include "pages/join_strings.h"

wxString JoinStrings(const wxArrayString& strings, wxChar separator)
{
    wxString joined;
    for (size_t i = 0; i < strings.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += strings[i];
    }
    return joined;
}
