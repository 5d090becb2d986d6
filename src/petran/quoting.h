#pragma once
// How petran's messages show a name or an argument the user gave: in double quotes, so that an
// empty or space-padded one can be seen.
#include <string>
#include <string_view>

namespace petran {

inline std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

} // namespace petran
