#include "translator/translator_places.h"

#include "petran/wide_text.h"

#include <windows.h>

#include <optional>
#include <string>

Place TemporaryPlace()
{
    // The system's rule: TMP, TEMP, the user's profile, the Windows folder; none is checked.
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH)
        return {{}, "the system names no usable temporary folder"};
    std::wstring folder(path, length);
    while (folder.size() > 3 && folder.back() == L'\\') // "C:\\" keeps its backslash
        folder.pop_back();
    const std::optional<std::string> utf8 = petran::utf8FromWide(folder);
    if (!utf8)
        return {{}, "the temporary folder's name is not valid UTF-16"};
    return {*utf8, {}};
}

std::span<const FindPlace> FallbackPlaces()
{
    return {};
}

std::string NoExecProblem(const std::string&)
{
    return {};
}
