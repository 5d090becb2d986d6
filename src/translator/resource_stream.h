#pragma once
#include <wx/mstream.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <span>

// One named block of bytes that a program carries inside itself.
struct Resource {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

// The resources of one module, standing where a loaded module's resource section would.
struct ResourceModule {
    std::span<const Resource> resources;
};

// The resources of the running executable (made by the build from the resources folder). Not on
// Windows, whose executables carry them in their resource section.
const ResourceModule& ExecutableResources();

// Opens the resource `name` of `module` (the executable's own when null) as a stream that reads
// the bytes where the program holds them, without copying. Names match without regard to case.
// Null when there is no such resource or it is empty.
std::unique_ptr<wxMemoryInputStream> OpenResourceStream(const wxString& name, const ResourceModule* module = nullptr);

// The same for the running executable's own resources: on Windows the RCDATA resources of its
// resource section, elsewhere ExecutableResources().
std::unique_ptr<wxMemoryInputStream> OpenExecutableResource(const wxString& name);
