#pragma once
// The table of 329 code lengths (285 literal/length, then 44 distance) at the start of a stream.
//
// Each length is coded against a move-to-front list of the values 0…27 whose first entry is the
// previous value. A value found at position j (1…27) of the list is sent as meta symbol j+1 and
// moves to the front; a run of r repeats of the front value is sent as r in bijective base 2
// (digit 1 = meta symbol 0, digit 2 = meta symbol 1, most significant digit first). The 29 meta
// symbols have a fixed Huffman code.
#include <array>
#include <cstdint>
#include <span>

#include "e32/deflate/bit_reader.h"
#include "e32/deflate/bit_writer.h"
#include "e32/deflate/symbols.h"

namespace e32::deflate {

using CodeLengths = std::array<std::uint8_t, kCodeLengthCount>;

void writeCodeLengths(BitWriter& writer, const CodeLengths& lengths);

// Reads the table; the Huffman-coded data starts at the very next bit. A final run that goes past
// the 329th entry is cut short.
CodeLengths readCodeLengths(BitReader& reader);

} // namespace e32::deflate
