#pragma once
// Getting the uncompressed body out of a file, and encoding a body in any of the three forms.
#include "e32/compression.h"
#include "e32/header.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace e32 {

struct DecodedBody {
    std::vector<std::uint8_t> body; // iUncompressedSize bytes (the rest of the file if uncompressed)
    std::vector<std::string> warnings;
};

// Decodes the body of a file whose header passed validateHeader. Throws FormatError when the
// compressed data is corrupt or does not give exactly iUncompressedSize bytes.
DecodedBody decodeBody(const ImageHeader& header, std::span<const std::uint8_t> file);

// Encodes an uncompressed body (code part first, `codeSize` bytes) in the given form.
std::vector<std::uint8_t> encodeBody(std::span<const std::uint8_t> body, std::size_t codeSize, Compression method);

} // namespace e32
