#pragma once
// Large images made from the fixture, for bombs and memory measurements: the fixture's sections
// followed by filler up to a chosen body size.
#include "e32/operations.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace e32::test {

enum class Filler {
    Zeros,     // compresses as far as the methods go
    LowEntropy // pseudo-random 5-bit values: compresses to about two thirds
};

// An uncompressed image whose body is `bodySize` bytes (at least the fixture's own body).
std::vector<std::uint8_t> largeImage(std::size_t bodySize, Filler filler);

// An uncompressed image whose body is `bodySize` bytes (rounded up to a word) with the filler in
// the code: what makes -dump print the most.
std::vector<std::uint8_t> largeCodeImage(std::size_t bodySize, Filler filler);

// largeImage in `form`, made by the library's own encoders.
std::vector<std::uint8_t> largeImage(std::size_t bodySize, Filler filler, Compression form);

// A deflate image whose stream really decodes to about `bodySize` bytes (rounded down to the
// fixture's body and whole 258-byte runs of zeros after it), at nearly the format's highest ratio:
// 7 bits for each run, so 256 MiB fit in under a megabyte (the encoder, like the SDK's, needs 32).
std::vector<std::uint8_t> deflateBomb(std::uint32_t bodySize);

// A compressed image whose header declares `declaredBodySize` bytes while its stream is that of
// the fixture: what a decompression bomb looks like up to the point where decoding would start.
std::vector<std::uint8_t> declaringImage(std::uint32_t declaredBodySize, Compression form);

} // namespace e32::test
