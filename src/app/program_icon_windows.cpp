#include "app/program_icon.h"

#include <windows.h>

#include <set>

namespace {

constexpr const wchar_t* kGroup = L"IKONA";

// The sizes the executable's icon group has images of (a width of 0 stands for 256).
std::set<int> GroupSizes(HMODULE module)
{
    std::set<int> sizes;
    const HRSRC found = FindResourceW(module, kGroup, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    if (found == nullptr)
        return sizes;
    const auto* group = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    const DWORD length = SizeofResource(module, found);
    if (group == nullptr || length < 6)
        return sizes;
    // A 6-byte header (its count at 4), then one 14-byte entry an image (its width first).
    const unsigned count = group[4] | group[5] << 8;
    for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= length; ++i) {
        const int width = group[6 + 14 * i];
        sizes.insert(width == 0 ? 256 : width);
    }
    return sizes;
}

} // namespace

wxIconBundle ProgramIcons()
{
    // The icon group of the executable's resource section, which Explorer shows too. It holds
    // 4-, 8- and 32-bit images of the small sizes; the toolkit's own loading of a group keeps the
    // last image of each size, whatever its colours. Each size is loaded as the system picks the
    // image for the display instead.
    wxIconBundle icons;
    const HMODULE module = GetModuleHandleW(nullptr);
    for (const int size : GroupSizes(module)) {
        const auto handle = static_cast<HICON>(LoadImageW(module, kGroup, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        wxIcon icon;
        if (handle != nullptr && icon.CreateFromHICON(handle))
            icons.AddIcon(icon);
    }
    return icons;
}
