/*
 * Builds the program's icon bundle from the ICO data of the "ikona" resource.
 */
#include "app/program_icon.h"

#include "translator/resource_stream.h"

#include <wx/imagbmp.h>

wxIconBundle ProgramIcons()
{
    const auto stream = OpenResourceStream("ikona");
    if (!stream)
        return {};
    // Registered once only, as reading the bundle needs it.
    if (wxImage::FindHandler(wxBITMAP_TYPE_ICO) == nullptr)
        wxImage::AddHandler(new wxICOHandler);
    return wxIconBundle(*stream, wxBITMAP_TYPE_ICO);
}
