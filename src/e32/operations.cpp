#include "e32/operations.h"

#include "e32/body_codec.h"
#include "e32/error.h"
#include "e32/image.h"
#include "e32/validation.h"

namespace e32 {
namespace {

// The new form of the body, read back with every check an input gets before anyone can keep it.
std::vector<std::uint8_t> reencode(const Image& image, ImageHeader header, Compression target)
{
    std::vector<std::uint8_t> file;
    {
        // Scoped so the encoding is freed before the read-back below needs memory of its own.
        const std::vector<std::uint8_t> encoded =
            encodeBody(image.body, static_cast<std::size_t>(image.header.codeSize), target);
        header.compressionType = compressionTypeValue(target);
        header.uncompressedSize = static_cast<std::uint32_t>(image.body.size());
        file = writeImage(std::move(header), encoded);
    }
    try {
        const Image written = readImage(file);
        if (written.body != image.body)
            throw FormatError("the body decodes to different bytes");
    } catch (const Error& error) {
        throw Error("The " + compressionName(compressionTypeValue(target)) +
                    " encoding failed its own check, so nothing was written (" + error.what() +
                    "). This is a fault of the tool, not of the file.");
    }
    return file;
}

} // namespace

Rewritten rewriteImage(std::span<const std::uint8_t> file, const ImageChanges& changes)
{
    const Image image = readImage(file);
    Rewritten result{{}, image.warnings};
    ImageHeader header = image.header;
    const std::vector<std::string> notes = applyHeaderChanges(header, changes.header);
    result.warnings.insert(result.warnings.end(), notes.begin(), notes.end());

    // The stored body bytes behind the changed header. The body was decoded above only to prove the
    // image sound, and the body checks depend on nothing a header change can set, so the header rules
    // are what this needs; a failure here is the request's, not the file's.
    if (changes.header.any() || !changes.compression) {
        result.file = writeImage(header, file.subspan(image.header.codeOffset));
        try {
            validateHeader(result.file);
        } catch (const Error& error) {
            throw RequestError(std::string("The changed header would not be valid, so nothing was written: ") +
                               error.what());
        }
    }
    if (changes.compression) {
        // Freed first: encoding and the read-back need memory of their own.
        std::vector<std::uint8_t>().swap(result.file);
        result.file = reencode(image, std::move(header), *changes.compression);
    }
    return result;
}

Rewritten changeHeapSizes(std::span<const std::uint8_t> file, std::uint32_t heapMin, std::uint32_t heapMax)
{
    ImageChanges changes;
    changes.header.heap = HeapSizes{heapMin, heapMax};
    return rewriteImage(file, changes);
}

Rewritten changeCompression(std::span<const std::uint8_t> file, Compression target)
{
    ImageChanges changes;
    changes.compression = target;
    return rewriteImage(file, changes);
}

} // namespace e32
