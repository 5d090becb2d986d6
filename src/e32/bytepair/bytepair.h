#pragma once
// The Symbian "bytepair" method. An image body is stored as two blocks, the code part and the
// rest, each cut into 4096-byte pages that are compressed independently by replacing frequent byte
// pairs with unused byte values. The format is described in bytepair_decoder.cpp and
// bytepair_encoder.cpp.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace e32 {

// One page (at most 4096 bytes) encoded exactly as the SDK tools do; at most 4097 bytes.
std::vector<std::uint8_t> bytePairEncodePage(std::span<const std::uint8_t> page);

// Decodes one page that must be exactly `page.size()` bytes of input and yield exactly
// `expectedSize` (at most 4096) bytes. Throws e32::FormatError on any corruption.
std::vector<std::uint8_t> bytePairDecodePage(std::span<const std::uint8_t> page, std::size_t expectedSize);

// A block: 10-byte header, page size table, pages. Encodes `part` as the SDK tools do.
std::vector<std::uint8_t> bytePairEncodeBlock(std::span<const std::uint8_t> part);
// The same, appended to `out`.
void bytePairEncodeBlockInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> part);

struct BytePairDecoded {
    std::vector<std::uint8_t> data; // exactly expectedSize bytes
    std::size_t consumed = 0;       // bytes of the block, header included
};

// Decodes the block at the start of `input`, which must yield exactly `expectedSize` bytes.
// Bytes after the block are not looked at. Throws e32::FormatError on any corruption.
BytePairDecoded bytePairDecodeBlock(std::span<const std::uint8_t> input, std::size_t expectedSize);
// The same, appending the bytes to `out`; returns the bytes of the block.
std::size_t bytePairDecodeBlockInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> input,
                                    std::size_t expectedSize);

} // namespace e32
