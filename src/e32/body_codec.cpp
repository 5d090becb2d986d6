#include "e32/body_codec.h"

#include "e32/bytepair/bytepair.h"
#include "e32/compression.h"
#include "e32/deflate/deflate.h"
#include "e32/error.h"

namespace e32 {
namespace {

// A deflate symbol takes at least one bit, a match at least two and yields at most 258 bytes, so
// no stream can expand by more than this; a larger claim is refused before decoding starts.
constexpr std::uint64_t kMaxDeflateExpansion = 8 * 258;

void warnOfTrailingBytes(std::size_t consumed, std::size_t available, std::vector<std::string>& warnings)
{
    if (consumed < available)
        warnings.push_back(std::to_string(available - consumed) +
                           " bytes follow the compressed data at the end of the file; they are not part of "
                           "the image and will be dropped when it is rewritten.");
}

DecodedBody decodeCompressed(const ImageHeader& h, std::span<const std::uint8_t> stream)
{
    DecodedBody result;
    const std::size_t expected = h.uncompressedSize;
    if (h.compressionType == compressionTypeValue(Compression::Deflate)) {
        if (expected > stream.size() * kMaxDeflateExpansion)
            throw FormatError("the compressed body (" + std::to_string(stream.size()) +
                              " bytes) is too short to hold the " + std::to_string(expected) +
                              " bytes the header declares.");
        DeflateDecoded decoded = deflateDecode(stream, expected);
        warnOfTrailingBytes(decoded.consumed, stream.size(), result.warnings);
        result.body = std::move(decoded.data);
    } else {
        const std::size_t codeSize = static_cast<std::size_t>(h.codeSize);
        BytePairDecoded code = bytePairDecodeBlock(stream, codeSize);
        BytePairDecoded rest = bytePairDecodeBlock(stream.subspan(code.consumed), expected - codeSize);
        warnOfTrailingBytes(code.consumed + rest.consumed, stream.size(), result.warnings);
        result.body = std::move(code.data);
        result.body.insert(result.body.end(), rest.data.begin(), rest.data.end());
    }
    if (result.body.size() != expected)
        throw FormatError("the compressed body gives " + std::to_string(result.body.size()) + " bytes instead of " +
                          std::to_string(expected) + ".");
    return result;
}

} // namespace

DecodedBody decodeBody(const ImageHeader& h, std::span<const std::uint8_t> file)
{
    const auto stream = file.subspan(h.codeOffset);
    if (!h.isCompressed())
        return DecodedBody{std::vector<std::uint8_t>(stream.begin(), stream.end()), {}};
    try {
        return decodeCompressed(h, stream);
    } catch (const FormatError& error) {
        // The codecs describe the fault in a clause; make a sentence of it.
        std::string message = std::string("The body cannot be decoded: ") + error.what();
        if (message.back() != '.')
            message += '.';
        if (file.size() == std::uint64_t{h.codeOffset} + h.uncompressedSize)
            message += " The file is as long as the uncompressed image would be: it is probably an uncompressed "
                       "image whose header still says " + compressionName(h.compressionType) + ".";
        throw FormatError(message);
    }
}

std::vector<std::uint8_t> encodeBody(std::span<const std::uint8_t> body, std::size_t codeSize, Compression method)
{
    switch (method) {
    case Compression::Deflate:
        return deflateEncode(body);
    case Compression::BytePair: {
        std::vector<std::uint8_t> out = bytePairEncodeBlock(body.first(codeSize));
        const std::vector<std::uint8_t> rest = bytePairEncodeBlock(body.subspan(codeSize));
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }
    case Compression::None:
        break;
    }
    return std::vector<std::uint8_t>(body.begin(), body.end());
}

} // namespace e32
