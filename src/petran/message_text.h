#pragma once
// Values from outside (file names, arguments) as they may appear in a message: a name can hold
// newlines and terminal escape codes, and an argument can be any length.
#include <cstddef>
#include <string>
#include <string_view>

namespace petran {

// Longest part of an outside value echoed in a message, in bytes.
inline constexpr std::size_t kMaxEchoedLength = 200;

// Control characters written as \n, \t, \r, \e or \xHH, so nothing in the text can move the
// cursor, clear a line or start a new one. Backslashes stay as they are, so escaping twice changes
// nothing.
std::string escapeControls(std::string_view text);

// `value` escaped and, when longer than kMaxEchoedLength bytes, cut with a note of its length.
std::string shown(std::string_view value);

// shown(value) in double quotes.
std::string quoted(std::string_view value);

} // namespace petran
