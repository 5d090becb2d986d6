#pragma once
// Checks of what the body holds: relocation and import sections, how the sections lie, and the
// export directory. They need the uncompressed body.
#include "e32/header.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace e32 {

// `body` is the uncompressed body of an image whose header passed validateHeader. Throws
// FormatError for a broken relocation or import section; returns warnings for sections that are out
// of the usual order or overlap, and for export entries that point nowhere sensible.
std::vector<std::string> checkSections(const ImageHeader& header, std::span<const std::uint8_t> body);

} // namespace e32
