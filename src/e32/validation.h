#pragma once
// The header rules an image must pass before anything else is done with it, in the order the
// loader applies them; the first failure is reported.
#include "e32/header.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace e32 {

// Largest uncompressed image (header plus body) the loader accepts.
inline constexpr std::uint64_t kMaxUncompressedImageSize = 0x0FFFFFFF;

struct ValidatedHeader {
    ImageHeader header;
    std::uint64_t imageSize = 0; // size of the uncompressed image, header included
    std::vector<std::string> warnings;
};

// Checks the file's header. Throws UnsupportedError for a pre-Symbian-9 (EKA1) image or an unknown
// compression method, FormatError for anything else that is wrong.
ValidatedHeader validateHeader(std::span<const std::uint8_t> file);

// The export description expanded to one bit per ordinal (bit set = present), or all present for
// type 0. Only for a header that passed validateHeader.
std::vector<bool> presentExports(const ImageHeader& header);

} // namespace e32
