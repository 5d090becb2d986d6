#include "petran/windows_command_line.h"

namespace petran {

std::wstring windowsCommandLine(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        if (i == 0) {
            line += L'"' + argument + L'"';
            continue;
        }
        line += L' ';
        if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += argument;
            continue;
        }
        // Inside quotes, backslashes are plain unless a run of them stands before a quote: then
        // each one is doubled, and the quote gets one more to make it a plain quote. The closing
        // quote counts too, so a run at the end is doubled.
        line += L'"';
        std::size_t backslashes = 0;
        for (const wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, L'\\');
        line += L'"';
    }
    return line;
}

} // namespace petran
