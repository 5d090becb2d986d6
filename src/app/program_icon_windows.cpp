#include "app/program_icon.h"

#include <windows.h>

wxIconBundle ProgramIcons()
{
    // The icon group of the executable's resource section, which Explorer shows too.
    wxIconBundle icons;
    if (FindResourceW(nullptr, L"IKONA", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */) != nullptr)
        icons.AddIcon("IKONA", nullptr);
    return icons;
}
