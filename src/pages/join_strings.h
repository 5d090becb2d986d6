#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>

// Joins `strings` with one `separator` between neighbours. Unlike wxJoin it escapes nothing, so
// the translator's messages come out exactly as it wrote them.
wxString JoinStrings(const wxArrayString& strings, wxChar separator);
