#pragma once
// Code lengths from symbol frequencies, built the way the SDK tools build them: the order in
// which equal counts are merged decides which of several optimal codes comes out, and only the
// tools' own order gives their bytes back.
#include <cstdint>
#include <span>
#include <vector>

namespace e32::deflate {

// A length for every symbol (0 for a zero frequency), at most 27 bits. A lone symbol gets length
// 1. Codes that would be longer than 27 bits are avoided by halving the frequencies and trying
// again.
std::vector<std::uint8_t> huffmanCodeLengths(std::span<const std::uint32_t> frequencies);

} // namespace e32::deflate
