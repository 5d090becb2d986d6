#pragma once
// The Symbian "deflate" method: one LZ77 + canonical Huffman stream for the whole image body.
// Not RFC 1951: bits are MSB-first, the window is 4096 bytes, the end symbol is 284 and the code
// lengths are stored with a move-to-front/run-length scheme. The format is described in
// deflate_decoder.cpp and deflate_encoder.cpp.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace e32 {

// Every symbol takes at least one bit and a match (a length and a distance symbol) yields at most
// 258 bytes, so one input byte can never yield more than 8 x 258 / 2 bytes of output.
inline constexpr std::size_t kMaxDeflateExpansion = 8 * 258 / 2;

// Encodes `data` exactly as the SDK tools do, so a body that was decoded from a tool-made image
// encodes back to the same bytes.
std::vector<std::uint8_t> deflateEncode(std::span<const std::uint8_t> data);
// The same, appended to `out`; the encoder's own memory stays small next to its output.
void deflateEncodeInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data);

struct DeflateDecoded {
    std::vector<std::uint8_t> data; // exactly expectedSize bytes
    std::size_t consumed = 0;       // input bytes up to and including the one holding the end symbol
};

// Decodes a stream that must yield exactly `expectedSize` bytes. Throws e32::FormatError with a
// message for the user on any corruption; never reads past `stream` and never allocates more than
// `expectedSize` bytes of output.
DeflateDecoded deflateDecode(std::span<const std::uint8_t> stream, std::size_t expectedSize);
// The same, appending the bytes to `out`; returns the bytes consumed.
std::size_t deflateDecodeInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> stream,
                              std::size_t expectedSize);

} // namespace e32
