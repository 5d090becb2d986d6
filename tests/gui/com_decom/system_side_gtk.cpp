#include "system_side.h"

#include <wx/dnd.h>

#include <wx/tokenzr.h>

#include <dlfcn.h>
#include <fnmatch.h>

namespace comdecom {

bool DropFiles(wxWindow* field, const wxArrayString& names)
{
    auto* target = dynamic_cast<wxFileDropTarget*>(field->GetDropTarget());
    if (target == nullptr)
        return false;
    target->OnDropFiles(0, 0, names);
    return true;
}

bool TakesDrops(wxWindow* window)
{
    return window->GetDropTarget() != nullptr;
}

// The name of the filter the GTK chooser offers, as the user reads it. Looked up at run time,
// so that the tests need no GTK development files.
wxString ShownFilterName(wxFileDialog* dialog)
{
    using GetFilter = void* (*)(void*);
    using GetName = const char* (*)(void*);
    auto getFilter = reinterpret_cast<GetFilter>(::dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filter"));
    auto getName = reinterpret_cast<GetName>(::dlsym(RTLD_DEFAULT, "gtk_file_filter_get_name"));
    if (!getFilter || !getName)
        return "(GTK not found)";
    void* filter = getFilter(dialog->GetHandle());
    return filter ? wxString::FromUTF8(getName(filter)) : wxString("(no filter)");
}

// Whether the dialog's pattern lets the chooser list `name` (GTK reads each pattern as a
// shell-style glob, as fnmatch does).
bool PatternLists(const wxString& wildcard, const wxString& name, std::size_t filter)
{
    wxStringTokenizer patterns(FilterPatterns(wildcard, filter), ";");
    while (patterns.HasMoreTokens())
        if (::fnmatch(patterns.GetNextToken().utf8_string().c_str(), name.utf8_string().c_str(), 0) == 0)
            return true;
    return false;
}

} // namespace comdecom
