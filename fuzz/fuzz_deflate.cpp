// Fuzzes the deflate codec two ways with every input:
// - decoding: the input is a stream to decode, with the expected size in front of it. A whole
//   E32 image (the seeds) gives its body and its declared body size instead, so mutations of real
//   streams are tried too. Anything may be refused, but only with e32::FormatError, and a
//   stream that is accepted must give exactly the expected size.
// - round trip: the input is data to encode; decoding the result must give it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <vector>
#include <span>

#include "e32/byte_io.h"
#include "e32/deflate/deflate.h"
#include "e32/error.h"

namespace {

constexpr std::size_t kMaxExpectedSize = std::size_t{1} << 16;

bool looksLikeImage(std::span<const std::uint8_t> input)
{
    return input.size() >= 0x9C && e32::readU32(input, 0x10) == 0x434F5045; // "EPOC"
}

void decodeAnything(std::span<const std::uint8_t> input)
{
    std::span<const std::uint8_t> stream;
    std::size_t expected = 0;
    if (looksLikeImage(input)) {
        const std::uint32_t codeOffset = e32::readU32(input, 0x64);
        expected = e32::readU32(input, 0x7C);
        if (codeOffset > input.size() || expected > kMaxExpectedSize)
            return;
        stream = input.subspan(codeOffset);
    } else {
        if (input.size() < 3)
            return;
        expected = (input[0] | (std::size_t{input[1]} << 8) | (std::size_t{input[2]} << 16)) % (kMaxExpectedSize + 1);
        stream = input.subspan(3);
    }
    try {
        const e32::DeflateDecoded decoded = e32::deflateDecode(stream, expected);
        if (decoded.data.size() != expected || decoded.consumed > stream.size())
            std::abort();
    } catch (const e32::FormatError&) {
    }
}

void roundTrip(std::span<const std::uint8_t> input)
{
    const std::vector<std::uint8_t> encoded = e32::deflateEncode(input);
    const e32::DeflateDecoded decoded = e32::deflateDecode(encoded, input.size());
    if (decoded.consumed != encoded.size() || !std::equal(decoded.data.begin(), decoded.data.end(), input.begin()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    decodeAnything(input);
    roundTrip(input);
    return 0;
}
