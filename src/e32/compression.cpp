/*
 * Maps between the Compression enum and the header's iCompressionType numbers, and names any
 * stored number, including ones no method matches.
 */
#include "e32/compression.h"

#include "e32/header_layout.h"

namespace e32 {

std::uint32_t compressionTypeValue(Compression method)
{
    switch (method) {
    case Compression::Deflate:
        return layout::kCompressionDeflate;
    case Compression::BytePair:
        return layout::kCompressionBytePair;
    case Compression::None:
        // None leaves the switch so that it shares the final return with any value outside the
        // enum.
        break;
    }
    return layout::kCompressionNone;
}

std::optional<Compression> compressionFromTypeValue(std::uint32_t value)
{
    switch (value) {
    case layout::kCompressionNone:
        return Compression::None;
    case layout::kCompressionDeflate:
        return Compression::Deflate;
    case layout::kCompressionBytePair:
        return Compression::BytePair;
    // A number that matches none of the three constants comes back empty rather than guessed;
    // compressionName reports it as "unknown".
    default:
        return std::nullopt;
    }
}

std::string compressionName(std::uint32_t typeValue)
{
    const auto method = compressionFromTypeValue(typeValue);
    if (!method)
        return "unknown";
    switch (*method) {
    case Compression::Deflate:
        return "deflate";
    case Compression::BytePair:
        return "bytepair";
    case Compression::None:
        break;
    }
    return "none";
}

} // namespace e32
