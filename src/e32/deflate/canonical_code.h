#pragma once
// Canonical Huffman codes: a code is described by its code lengths alone. Shorter codes come
// first, and within one length the smaller symbol gets the smaller code.
#include <cstdint>
#include <span>
#include <vector>

namespace e32::deflate {

// Whether a set of code lengths (0 = unused) is one the format accepts: a complete code with
// lengths of at most 27 bits, no symbol at all, or a single symbol of length 1.
bool isValidCodeLengthSet(std::span<const std::uint8_t> lengths);

// The code of every symbol, right-aligned, for lengths that form a valid set.
std::vector<std::uint32_t> canonicalCodes(std::span<const std::uint8_t> lengths);

} // namespace e32::deflate
