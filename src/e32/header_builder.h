#pragma once
// Turns the header model back into bytes.
#include "e32/header.h"

#include <cstdint>
#include <span>
#include <vector>

namespace e32 {

// Every field as the model holds it (the CRC included, whatever it is), then the export
// description area verbatim. A header parsed from a file builds back to the same bytes.
std::vector<std::uint8_t> buildHeader(const ImageHeader& header);

// The header as it is written into an image: iUidChecksum and then iHeaderCrc computed for the
// fields as they are now, in the model and in the bytes.
std::vector<std::uint8_t> buildCheckedHeader(ImageHeader& header);

// Recomputes iHeaderCrc of a serialised header in place; returns the new value.
std::uint32_t updateHeaderCrc(std::span<std::uint8_t> header);

} // namespace e32
