#pragma once
// Layout facts shared by the bytepair decoder and encoder: page and block limits, and the
// little-endian fields of the block header (read and written with e32/byte_io.h).
#include "e32/byte_io.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace e32::bytepair {

// A part is cut into pages of this many bytes; only the last page of a part may be shorter.
inline constexpr std::size_t kPageSize = 4096;

// A stored page is at most a full page plus its token count byte (the raw form). The device's read
// buffers are sized for that, so a longer page is refused even if it would decode.
inline constexpr std::size_t kMaxStoredPageSize = kPageSize + 1;

// From this many tokens on, the page lists its tokens in a 32-byte bitmap instead of triples.
inline constexpr unsigned kBitmapTokenCount = 32;
inline constexpr std::size_t kBitmapBytes = 32;

// A token's expansion may nest at most this deep (the device decoder's expansion stack).
inline constexpr unsigned kMaxNesting = 255;

// Block header: i32 total block size, i32 decompressed size, u16 page count, then one u16
// compressed size per page.
inline constexpr std::size_t kBlockHeaderSize = 10;

// The page count is a u16, which bounds the size of one part.
inline constexpr std::size_t kMaxPageCount = 0xFFFF;

// Written so that no size, however large, overflows.
inline constexpr std::size_t pageCountFor(std::size_t partSize)
{
    return partSize / kPageSize + (partSize % kPageSize != 0 ? 1 : 0);
}

} // namespace e32::bytepair
