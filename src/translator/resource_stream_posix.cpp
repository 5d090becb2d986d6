/*
 * Off Windows, the executable's resources come from the build's table.
 */
#include "translator/resource_stream.h"

std::unique_ptr<wxMemoryInputStream> OpenExecutableResource(const wxString& name)
{
    return OpenResourceStream(name, &ExecutableResources());
}
