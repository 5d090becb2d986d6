#include "e32/image.h"

#include "e32/body_codec.h"
#include "e32/byte_io.h"
#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/header_layout.h"
#include "e32/operations.h"
#include "e32/section_checks.h"
#include "e32/validation.h"

namespace e32 {

Image readImage(std::span<const std::uint8_t> file)
{
    if (file.size() > kMaxImageFileSize)
        throw FormatError("The file is too large (" + std::to_string(file.size()) +
                          " bytes) to be a Symbian image; at most 64 MiB are accepted.");
    ValidatedHeader validated = validateHeader(file);
    Image image;
    image.header = std::move(validated.header);
    image.warnings = std::move(validated.warnings);
    const auto headerBytes = file.first(image.header.codeOffset);
    image.headerBytes.assign(headerBytes.begin(), headerBytes.end());

    DecodedBody decoded = decodeBody(image.header, file);
    image.body = std::move(decoded.body);
    image.warnings.insert(image.warnings.end(), decoded.warnings.begin(), decoded.warnings.end());

    const std::vector<std::string> sectionWarnings = checkSections(image.header, image.body);
    image.warnings.insert(image.warnings.end(), sectionWarnings.begin(), sectionWarnings.end());
    return image;
}

void setBodyFields(std::span<std::uint8_t> header, std::uint32_t compressionType, std::size_t uncompressedBodySize)
{
    if (uncompressedBodySize > 0xFFFFFFFFu)
        throw FormatError("The body is too large for an image.");
    writeU32(header, layout::kCompressionType, compressionType);
    writeU32(header, layout::kUncompressedSize, static_cast<std::uint32_t>(uncompressedBodySize));
    updateHeaderCrc(header);
}

std::vector<std::uint8_t> assembleImage(std::span<const std::uint8_t> headerBytes, std::uint32_t compressionType,
                                        std::size_t uncompressedBodySize, std::span<const std::uint8_t> encodedBody)
{
    std::vector<std::uint8_t> out;
    out.reserve(headerBytes.size() + encodedBody.size());
    out.assign(headerBytes.begin(), headerBytes.end());
    setBodyFields(out, compressionType, uncompressedBodySize);
    out.insert(out.end(), encodedBody.begin(), encodedBody.end());
    return out;
}

} // namespace e32
