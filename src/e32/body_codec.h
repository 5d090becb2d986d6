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
// The same, appending the body to `body` (after a header, say, so it is never copied); returns the
// warnings.
std::vector<std::string> decodeBodyInto(std::vector<std::uint8_t>& body, const ImageHeader& header,
                                        std::span<const std::uint8_t> file);

// Encodes an uncompressed body (code part first, `codeSize` bytes) in the given form.
std::vector<std::uint8_t> encodeBody(std::span<const std::uint8_t> body, std::size_t codeSize, Compression method);
// The same, appended to `out` (after a header, say), so the encoding is never copied.
void encodeBodyInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> body, std::size_t codeSize,
                    Compression method);

// Two independent 64-bit hashes and the length of a body: lets a rewrite be checked against the
// body it came from after that body's memory is given back.
struct BodyDigest {
    std::size_t size = 0;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const BodyDigest&) const = default;
};
BodyDigest digestOf(std::span<const std::uint8_t> body);

} // namespace e32
