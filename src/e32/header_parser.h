#pragma once
// Turns the first iCodeOffset bytes of a file into the header model.
#include "e32/header.h"

#include <cstdint>
#include <span>

namespace e32 {

// Reads the fields every header format holds at the same offsets: the UIDs with their checksum,
// the signature, and everything from 0x20 to 0x77. `file` must hold at least 0x78 bytes.
void parseSharedFields(std::span<const std::uint8_t> file, ImageHeader& header);

// Reads every field. Throws FormatError when the file cannot hold a V header or iCodeOffset does
// not lie in [0x9C, min(file size, 0x9C + 8192)]; no other field is judged here (see validation.h).
ImageHeader parseHeader(std::span<const std::uint8_t> file);

// The fixed fields only (the first 0x9B bytes), leaving the export description area empty; for
// looking at a header that may be broken. Throws FormatError when the file is shorter than 0x9C.
ImageHeader parseHeaderFields(std::span<const std::uint8_t> file);

} // namespace e32
