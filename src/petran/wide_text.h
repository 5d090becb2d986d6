#pragma once
// UTF-8 <-> UTF-16 for Windows' wide-character calls. Inside, petran's text and paths are UTF-8;
// these are the only conversions, made at the edge (arguments, paths, the console).
#include <optional>
#include <string>
#include <string_view>

namespace petran {

enum class InvalidText {
    Refuse,  // nothing is returned
    Replace, // each broken sequence becomes U+FFFD, for text that is only shown
};

// A lone surrogate or a broken UTF-8 sequence is invalid.
std::optional<std::wstring> wideFromUtf8(std::string_view utf8, InvalidText invalid = InvalidText::Refuse);
std::optional<std::string> utf8FromWide(std::wstring_view wide, InvalidText invalid = InvalidText::Refuse);

} // namespace petran
