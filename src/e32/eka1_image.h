#pragma once
// Reading, checking and rewriting pre-Symbian-9 (EKA1) images. A J-format file is stored either
// as the 0x7C-byte header and the body, or, deflated, as the header (iCodeOffset still 0x7C), the
// body's length at 0x7C and one deflate stream of the body from 0x80. Every offset in the header
// counts in the uncompressed image. The original format has no compression field.
#include "e32/eka1_header.h"
#include "e32/operations.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace e32 {

struct Eka1Image {
    Eka1Header header;
    std::vector<std::uint8_t> body; // uncompressed: everything after the 0x7C-byte header
    std::vector<std::string> warnings;
};

// Checks a file that eka1HeaderFormat recognised: the header rules, the decoding of the body, its
// sections, and the code checksum (a wrong one is a warning: the loader's use of it is unknown, and
// it is kept as found). Throws e32::Error with a message for the user at the first problem.
Eka1Image readEka1Image(std::span<const std::uint8_t> file);

// rewriteImage for an EKA1 image. Only the settings the old header has can change (UIDs, priority,
// heap, stack, fixed address, entry-point calls), each in its own bytes; the others are refused
// with RequestError. No header CRC is written and the code checksum is kept. A J image can be
// stored uncompressed or deflated; bytepair, and any compression of the original format, is
// refused.
Rewritten rewriteEka1Image(std::span<const std::uint8_t> file, const ImageChanges& changes);

} // namespace e32
