#include "e32/body_codec.h"

#include "e32/bytepair/bytepair.h"
#include "e32/compression.h"
#include "e32/deflate/deflate.h"
#include "e32/error.h"

namespace e32 {
namespace {

// The tool must be able to read back any file it writes, and an uncompressed one is as long as
// the image, so a larger declared image is refused before a byte is decoded (which also bounds
// the memory a small file that declares a huge body can make the decoder take).
void checkDeclaredSize(const ImageHeader& h)
{
    const std::uint64_t imageSize = std::uint64_t{h.codeOffset} + h.uncompressedSize;
    if (imageSize > kMaxImageFileSize)
        throw UnsupportedError("The image is too large for this tool: uncompressed it takes " +
                               std::to_string(imageSize) + " bytes (iUncompressedSize " +
                               std::to_string(h.uncompressedSize) + " plus the header), and this tool handles at "
                               "most " + std::to_string(kMaxImageFileSize) + " bytes (" +
                               std::to_string(kMaxImageFileSize / (1024 * 1024)) + " MiB).");
}

void warnOfTrailingBytes(std::size_t consumed, std::size_t available, std::vector<std::string>& warnings)
{
    if (consumed < available)
        warnings.push_back(std::to_string(available - consumed) +
                           " bytes follow the compressed data at the end of the file; they are not part of "
                           "the image. Compressing or decompressing drops them; a heap change keeps them.");
}

DecodedBody decodeCompressed(const ImageHeader& h, std::span<const std::uint8_t> stream)
{
    DecodedBody result;
    const std::size_t expected = h.uncompressedSize;
    if (h.compressionType == compressionTypeValue(Compression::Deflate)) {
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
    checkDeclaredSize(h);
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
