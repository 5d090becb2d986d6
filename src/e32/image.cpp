/*
 * Ties reading and writing of images together. readHeader refuses oversized and PE files before
 * the header rules run. readBodyInto decodes and checks the body. readImage runs both and keeps
 * the raw header bytes. checkImage runs the same checks but keeps no body, decoding into a
 * temporary only when the body is compressed. writeImage puts a freshly built header in front of
 * an already encoded body.
 */
#include "e32/image.h"

#include "e32/body_codec.h"
#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/limits.h"
#include "e32/section_checks.h"

namespace e32 {
namespace {

void append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace

ValidatedHeader readHeader(std::span<const std::uint8_t> file)
{
    if (file.size() > kMaxImageFileSize)
        throw FormatError("The file is too large (" + std::to_string(file.size()) +
                          " bytes) to be a Symbian image; at most 64 MiB are accepted.");
    // A PE file starts with the two bytes 'M' 'Z', and it gets its own message instead of a
    // generic format error.
    if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z')
        throw UnsupportedError("This is a PE file (a Windows-format executable), not an E32 image. PE input is "
                               "only for the SDK's translator, which converts it; this tool does not convert PE "
                               "files and works on E32 images only.");
    return validateHeader(file);
}

std::vector<std::string> readBodyInto(std::vector<std::uint8_t>& body, const ValidatedHeader& validated,
                                      std::span<const std::uint8_t> file)
{
    std::vector<std::string> warnings = validated.warnings;
    // Remembered so the section checks see only the newly appended body, not whatever the caller
    // had already put in `body`, such as room for a header.
    const std::size_t start = body.size();
    append(warnings, decodeBodyInto(body, validated.header, file));
    append(warnings, checkSections(validated.header, std::span(body).subspan(start)));
    return warnings;
}

Image readImage(std::span<const std::uint8_t> file)
{
    const ValidatedHeader validated = readHeader(file);
    Image image;
    image.header = validated.header;
    const auto headerBytes = file.first(image.header.codeOffset);
    image.headerBytes.assign(headerBytes.begin(), headerBytes.end());
    image.warnings = readBodyInto(image.body, validated, file);
    return image;
}

ValidatedHeader checkImage(std::span<const std::uint8_t> file)
{
    ValidatedHeader validated = readHeader(file);
    // A compressed body must be decoded to be checked. An uncompressed one is checked where it
    // lies in `file`, with no copy.
    if (validated.header.isCompressed()) {
        std::vector<std::uint8_t> body;
        validated.warnings = readBodyInto(body, validated, file);
    } else {
        append(validated.warnings, checkSections(validated.header, file.subspan(validated.header.codeOffset)));
    }
    return validated;
}

std::vector<std::uint8_t> writeImage(ImageHeader header, std::span<const std::uint8_t> encodedBody)
{
    std::vector<std::uint8_t> out = buildCheckedHeader(header);
    // Reserving first means appending the body causes at most one allocation.
    out.reserve(out.size() + encodedBody.size());
    out.insert(out.end(), encodedBody.begin(), encodedBody.end());
    return out;
}

} // namespace e32
