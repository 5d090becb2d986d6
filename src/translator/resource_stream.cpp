/*
 * Finds a named resource in a module's list and serves its bytes as a memory stream.
 */
#include "translator/resource_stream.h"

std::unique_ptr<wxMemoryInputStream> OpenResourceStream(const wxString& name, const ResourceModule* module)
{
    if (module == nullptr)
        return OpenExecutableResource(name);
    // The first match, ignoring case, decides; a later entry with the same name is never reached.
    for (const Resource& resource : module->resources) {
        if (name.CmpNoCase(resource.name) != 0)
            continue;
        if (resource.bytes == nullptr || resource.size == 0)
            return nullptr;
        return std::make_unique<wxMemoryInputStream>(resource.bytes, resource.size);
    }
    return nullptr;
}
