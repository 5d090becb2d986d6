#include "e32/image.h"

#include "e32/body_codec.h"
#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/limits.h"
#include "e32/section_checks.h"
#include "e32/validation.h"

namespace e32 {

Image readImage(std::span<const std::uint8_t> file)
{
    if (file.size() > kMaxImageFileSize)
        throw FormatError("The file is too large (" + std::to_string(file.size()) +
                          " bytes) to be a Symbian image; at most 64 MiB are accepted.");
    if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z')
        throw UnsupportedError("This is a PE file (a Windows-format executable), not an E32 image. PE input is "
                               "only for the SDK's translator, which converts it; this tool does not convert PE "
                               "files and works on E32 images only.");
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

std::vector<std::uint8_t> writeImage(ImageHeader header, std::span<const std::uint8_t> encodedBody)
{
    std::vector<std::uint8_t> out = buildCheckedHeader(header);
    out.reserve(out.size() + encodedBody.size());
    out.insert(out.end(), encodedBody.begin(), encodedBody.end());
    return out;
}

} // namespace e32
