/*
 * Converts text between UTF-8 and UTF-16 through the Win32 calls, each direction in two passes: a
 * first call with no buffer returns the length needed, and a second fills a string of exactly that
 * length. Any failing call, or input longer than INT_MAX units, gives nullopt.
 */
#include "petran/wide_text.h"

#include <climits>

#include <windows.h>

namespace petran {
namespace {

// The Win32 conversions take int sizes.
bool fitsInInt(std::size_t size)
{
    return size <= static_cast<std::size_t>(INT_MAX);
}

} // namespace

std::optional<std::wstring> wideFromUtf8(std::string_view utf8, InvalidText invalid)
{
    // Empty text is answered here because the Win32 calls fail on a zero input size, which the
    // length check below would read as an error.
    if (utf8.empty())
        return std::wstring();
    if (!fitsInInt(utf8.size()))
        return std::nullopt;
    const DWORD flags = invalid == InvalidText::Refuse ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    // The input size is passed explicitly, so no terminator is counted and the string holds only
    // the converted characters.
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, wide.data(), length) != length)
        return std::nullopt;
    return wide;
}

std::optional<std::string> utf8FromWide(std::wstring_view wide, InvalidText invalid)
{
    if (wide.empty())
        return std::string();
    if (!fitsInInt(wide.size()))
        return std::nullopt;
    const DWORD flags = invalid == InvalidText::Refuse ? WC_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string utf8(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, utf8.data(), length, nullptr, nullptr) != length)
        return std::nullopt;
    return utf8;
}

} // namespace petran
