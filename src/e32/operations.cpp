#include "e32/operations.h"

#include "e32/body_codec.h"
#include "e32/byte_io.h"
#include "e32/compression.h"
#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/header_layout.h"
#include "e32/image.h"

namespace e32 {
namespace {

constexpr std::uint32_t kMaxHeapSize = 0x7FFFFFFF;
// The OS never gives a thread's heap less than this.
constexpr std::uint32_t kSmallestUsefulHeap = 256;

} // namespace

Rewritten changeHeapSizes(std::span<const std::uint8_t> file, std::uint32_t heapMin, std::uint32_t heapMax)
{
    if (heapMin > kMaxHeapSize)
        throw Error("The minimum heap size " + std::to_string(heapMin) + " is too large (at most 2147483647).");
    if (heapMax > kMaxHeapSize)
        throw Error("The maximum heap size " + std::to_string(heapMax) + " is too large (at most 2147483647).");
    if (heapMax < heapMin)
        throw Error("The maximum heap size (" + std::to_string(heapMax) + ") is smaller than the minimum heap size (" +
                    std::to_string(heapMin) + ").");

    // The body is decoded only to prove the image sound; its bytes are copied as they are.
    const Image image = readImage(file);
    Rewritten result{std::vector<std::uint8_t>(file.begin(), file.end()), image.warnings};
    std::span<std::uint8_t> header = std::span<std::uint8_t>(result.file).first(image.header.codeOffset);
    writeU32(header, layout::kHeapSizeMin, heapMin);
    writeU32(header, layout::kHeapSizeMax, heapMax);
    updateHeaderCrc(header);

    if (image.header.isDll())
        result.warnings.push_back("This is a DLL: only EXEs use the heap sizes, so the change has no effect.");
    else if (heapMin < kSmallestUsefulHeap)
        result.warnings.push_back("A minimum heap of " + std::to_string(heapMin) +
                                  " bytes is very small; with 0 the program gets no heap at all and fails on its "
                                  "first allocation.");
    return result;
}

Rewritten changeCompression(std::span<const std::uint8_t> file, Compression target)
{
    Image image = readImage(file);
    const auto codeSize = static_cast<std::size_t>(image.header.codeSize);
    Rewritten result{{}, image.warnings};
    // Encoded straight after the header, so the encoding is never held twice.
    result.file = image.headerBytes;
    encodeBodyInto(result.file, image.body, codeSize, target);
    setBodyFields(std::span(result.file).first(image.headerBytes.size()), compressionTypeValue(target),
                  image.body.size());
    // The read-back needs a body of its own: compare digests, so the original can go first.
    const BodyDigest original = digestOf(image.body);
    std::vector<std::uint8_t>().swap(image.body);

    // Read back what was written, with every check an input gets, before anyone can keep it.
    try {
        const Image written = readImage(result.file);
        if (!(digestOf(written.body) == original))
            throw FormatError("the body decodes to different bytes");
    } catch (const Error& error) {
        throw Error("The " + compressionName(compressionTypeValue(target)) +
                    " encoding failed its own check, so nothing was written (" + error.what() +
                    "). This is a fault of the tool, not of the file.");
    }
    return result;
}

} // namespace e32
