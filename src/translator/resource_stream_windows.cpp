#include "translator/resource_stream.h"

#include <windows.h>

std::unique_ptr<wxMemoryInputStream> OpenExecutableResource(const wxString& name)
{
    // The system reads "#123" as resource number 123; only names are looked up here. It compares
    // names without regard to case.
    if (name.empty() || name[0] == '#')
        return nullptr;
    const HRSRC found = FindResourceW(nullptr, name.wc_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (found == nullptr)
        return nullptr;
    const DWORD size = SizeofResource(nullptr, found);
    const HGLOBAL loaded = LoadResource(nullptr, found);
    // Mapped with the executable for as long as it runs: the stream reads it in place.
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0)
        return nullptr;
    return std::make_unique<wxMemoryInputStream>(bytes, size);
}
