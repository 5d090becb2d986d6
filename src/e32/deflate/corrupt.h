#pragma once
// The one error the decoder reports, with a detail that says what is wrong.
#include <string>

namespace e32::deflate {

// Throws e32::FormatError "the deflate-compressed data is corrupt: <detail>".
[[noreturn]] void throwCorrupt(const std::string& detail);

} // namespace e32::deflate
