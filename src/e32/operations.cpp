#include "e32/operations.h"

#include "e32/body_codec.h"
#include "e32/eka1_image.h"
#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/image.h"
#include "e32/validation.h"

#include <algorithm>

namespace e32 {
namespace {

// The new form of the body, read back with every check an input gets before anyone can keep it.
// The body is encoded straight after the header, so the encoding is never held twice, and the
// read-back is compared by digest, so the original body is freed before the read-back needs memory.
std::vector<std::uint8_t> reencode(Image& image, ImageHeader header, Compression target)
{
    header.compressionType = compressionTypeValue(target);
    header.uncompressedSize = static_cast<std::uint32_t>(image.body.size());
    std::vector<std::uint8_t> file = writeImage(std::move(header), {});
    encodeBodyInto(file, image.body, static_cast<std::size_t>(image.header.codeSize), target);
    const BodyDigest original = digestOf(image.body);
    std::vector<std::uint8_t>().swap(image.body);
    try {
        const Image written = readImage(file);
        if (!(digestOf(written.body) == original))
            throw FormatError("the body decodes to different bytes");
    } catch (const Error& error) {
        throw Error("The " + compressionName(compressionTypeValue(target)) +
                    " encoding failed its own check, so nothing was written (" + error.what() +
                    "). This is a fault of the tool, not of the file.");
    }
    return file;
}

// Decompression, the common way to prepare an image for study, takes the short road: the body is
// decoded straight behind room for the new header, so it is neither held twice nor copied, and
// the new file is then read back with every check an input gets. An uncompressed body is stored
// as it is, so that read-back checks it where it lies and there is no encoding to compare.
Rewritten decompress(std::span<const std::uint8_t> file, const HeaderChanges& changes)
{
    const ValidatedHeader input = readHeader(file);
    const std::size_t oldHeaderSize = input.header.codeOffset;
    std::vector<std::uint8_t> out(oldHeaderSize);
    Rewritten result{{}, readBodyInto(out, input, file)};
    ImageHeader header = input.header;
    const std::vector<std::string> notes = applyHeaderChanges(header, changes);
    result.warnings.insert(result.warnings.end(), notes.begin(), notes.end());

    header.compressionType = compressionTypeValue(Compression::None);
    header.uncompressedSize = static_cast<std::uint32_t>(out.size() - oldHeaderSize);
    const std::vector<std::uint8_t> newHeader = buildCheckedHeader(header);
    if (newHeader.size() == oldHeaderSize) {
        std::copy(newHeader.begin(), newHeader.end(), out.begin());
    } else {
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(oldHeaderSize));
        out.insert(out.begin(), newHeader.begin(), newHeader.end());
    }
    if (changes.any())
        checkChangedHeader(out, validateHeader);
    try {
        checkImage(out);
    } catch (const Error& error) {
        throw Error(std::string("The uncompressed image failed its own check, so nothing was written (") +
                    error.what() + "). This is a fault of the tool, not of the file.");
    }
    result.file = std::move(out);
    return result;
}

} // namespace

Rewritten rewriteImage(std::span<const std::uint8_t> file, const ImageChanges& changes)
{
    if (eka1HeaderFormat(file))
        return rewriteEka1Image(file, changes);
    if (changes.compression == Compression::None)
        return decompress(file, changes.header);

    if (!changes.compression) {
        // Only the header changes: the body is decoded only to prove the image sound, and the
        // stored bytes are written behind the new header.
        const ValidatedHeader checked = checkImage(file);
        Rewritten result{{}, checked.warnings};
        ImageHeader header = checked.header;
        const std::vector<std::string> notes = applyHeaderChanges(header, changes.header);
        result.warnings.insert(result.warnings.end(), notes.begin(), notes.end());
        result.file = writeImage(header, file.subspan(checked.header.codeOffset));
        checkChangedHeader(result.file, validateHeader);
        return result;
    }

    Image image = readImage(file);
    Rewritten result{{}, image.warnings};
    ImageHeader header = image.header;
    const std::vector<std::string> notes = applyHeaderChanges(header, changes.header);
    result.warnings.insert(result.warnings.end(), notes.begin(), notes.end());
    if (changes.header.any()) {
        // The body checks depend on nothing a header change can set, so the header rules are what
        // the changed header needs, checked on the stored bytes before any encoding.
        checkChangedHeader(writeImage(header, file.subspan(image.header.codeOffset)), validateHeader);
    }
    result.file = reencode(image, std::move(header), *changes.compression);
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
