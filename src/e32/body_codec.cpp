#include "e32/body_codec.h"

#include "e32/bytepair/bytepair.h"
#include "e32/compression.h"
#include "e32/deflate/deflate.h"
#include "e32/error.h"
#include "e32/limits.h"

#include <algorithm>
#include <cstring>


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
                               std::to_string(h.uncompressedSize) +
                               " plus the header), and this tool handles at "
                               "most " +
                               std::to_string(kMaxImageFileSize) + " bytes (" +
                               std::to_string(kMaxImageFileSize / (1024 * 1024)) + " MiB).");
}

void warnOfTrailingBytes(std::size_t consumed, std::size_t available, std::vector<std::string>& warnings)
{
    if (consumed < available)
        warnings.push_back(std::to_string(available - consumed) +
                           " bytes follow the compressed data at the end of the file; they are not part of "
                           "the image. Compressing or decompressing drops them; a heap change keeps them.");
}

// Appends the body to `body` and returns the warnings.
std::vector<std::string> decodeCompressedInto(std::vector<std::uint8_t>& body, const ImageHeader& h,
                                              std::span<const std::uint8_t> stream)
{
    std::vector<std::string> warnings;
    const std::size_t start = body.size();
    const std::size_t expected = h.uncompressedSize;
    if (h.compressionType == compressionTypeValue(Compression::Deflate)) {
        const std::size_t consumed = deflateDecodeInto(body, stream, expected);
        warnOfTrailingBytes(consumed, stream.size(), warnings);
    } else {
        // Both blocks go straight into one buffer, so the body is never held twice.
        const std::size_t codeSize = static_cast<std::size_t>(h.codeSize);
        body.reserve(start + expected);
        const std::size_t codeBlock = bytePairDecodeBlockInto(body, stream, codeSize);
        const std::size_t restBlock =
            bytePairDecodeBlockInto(body, stream.subspan(codeBlock), expected - codeSize);
        warnOfTrailingBytes(codeBlock + restBlock, stream.size(), warnings);
    }
    if (body.size() - start != expected)
        throw FormatError("the compressed body gives " + std::to_string(body.size() - start) + " bytes instead of " +
                          std::to_string(expected) + ".");
    return warnings;
}

} // namespace

std::vector<std::string> decodeBodyInto(std::vector<std::uint8_t>& body, const ImageHeader& h,
                                        std::span<const std::uint8_t> file)
{
    const auto stream = file.subspan(h.codeOffset);
    if (!h.isCompressed()) {
        body.insert(body.end(), stream.begin(), stream.end());
        return {};
    }
    checkDeclaredSize(h);
    try {
        return decodeCompressedInto(body, h, stream);
    } catch (const FormatError& error) {
        // The codecs describe the fault in a clause; make a sentence of it.
        std::string message = std::string("The body cannot be decoded: ") + error.what();
        if (message.back() != '.')
            message += '.';
        if (file.size() == std::uint64_t{h.codeOffset} + h.uncompressedSize)
            message += " The file is as long as the uncompressed image would be: it is probably an uncompressed "
                       "image whose header still says " +
                       compressionName(h.compressionType) + ".";
        throw FormatError(message);
    }
}

DecodedBody decodeBody(const ImageHeader& h, std::span<const std::uint8_t> file)
{
    DecodedBody result;
    result.warnings = decodeBodyInto(result.body, h, file);
    return result;
}

void encodeBodyInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> body, std::size_t codeSize,
                    Compression method)
{
    switch (method) {
    case Compression::Deflate:
        deflateEncodeInto(out, body);
        return;
    case Compression::BytePair:
        // Room for both blocks at their largest, so the second never moves the first.
        out.reserve(out.size() + body.size() + 2 * (10 + 3 * (body.size() / 4096 + 2)));
        bytePairEncodeBlockInto(out, body.first(codeSize));
        bytePairEncodeBlockInto(out, body.subspan(codeSize));
        return;
    case Compression::None:
        break;
    }
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> encodeBody(std::span<const std::uint8_t> body, std::size_t codeSize, Compression method)
{
    std::vector<std::uint8_t> out;
    encodeBodyInto(out, body, codeSize, method);
    return out;
}

// Eight bytes a step, each hash a multiply-and-shift mix of its own (so a change that cancels in
// one does not cancel in the other), the two running side by side: several times the speed of
// zlib's CRC-32 and Adler-32, which this replaced. It guards against a fault of our own encoders,
// not against someone who chooses the bytes.
BodyDigest digestOf(std::span<const std::uint8_t> body)
{
    constexpr std::uint64_t kFirstFactor = 0xff51afd7ed558ccdull;
    constexpr std::uint64_t kSecondFactor = 0xc4ceb9fe1a85ec53ull;
    std::uint64_t first = 0x9e3779b97f4a7c15ull;
    std::uint64_t second = 0x632be59bd9b4e019ull;
    const auto mix = [&](std::uint64_t word) {
        first = (first ^ word) * kFirstFactor;
        first ^= first >> 29;
        second = (second + word) * kSecondFactor;
        second ^= second >> 31;
    };
    std::size_t at = 0;
    for (; body.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, body.data() + at, 8);
        mix(word);
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; at < body.size(); ++at, shift += 8)
        tail |= std::uint64_t{body[at]} << shift;
    mix(tail);
    return BodyDigest{body.size(), first, second};
}

} // namespace e32
