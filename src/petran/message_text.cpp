/*
 * Turns outside values into message text: escapeControls rewrites control bytes as escapes, shown
 * cuts a long value before escaping it, and quoted puts shown's result in double quotes.
 */
#include "petran/message_text.h"

#include <array>

namespace petran {

std::string escapeControls(std::string_view text)
{
    // Seventeen characters: the sixteen digits and the string literal's terminating zero.
    static constexpr std::array<char, 17> kHex{"0123456789abcdef"};
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n':
            out += "\\n";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\x1b':
            out += "\\e";
            continue;
        default:
            break;
        }
        // Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole; 0x07 becomes \x07.
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string shown(std::string_view value)
{
    if (value.size() <= kMaxEchoedLength)
        return escapeControls(value);
    // Cut at the start of a UTF-8 sequence, so the shown part stays readable text.
    std::size_t cut = kMaxEchoedLength;
    // value[cut] is in range because the size exceeds kMaxEchoedLength; stepping back over
    // 10xxxxxx continuation bytes stops on a lead byte.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        --cut;
    return escapeControls(value.substr(0, cut)) + "... (" + std::to_string(value.size()) + " bytes)";
}

std::string quoted(std::string_view value)
{
    return "\"" + shown(value) + "\"";
}

} // namespace petran
