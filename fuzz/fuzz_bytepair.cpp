// Feeds arbitrary bytes to the bytepair decoders (as a block, as a page, and as the blocks of an
// image when the input looks like one) and round-trips the input through the encoder. Small
// inputs are also encoded by the plain reference encoder, which must agree byte for byte.
#include "e32/byte_io.h"
#include "e32/bytepair/bytepair.h"
#include "e32/error.h"

#include "../tests/bytepair/reference_page_encoder.cpp"

#include <cstdlib>
#include <span>

namespace {

template <typename Decode>
void tolerateCorruption(Decode decode)
{
    try {
        decode();
    } catch (const e32::FormatError&) {
    }
}

// Real images among the seeds reach the page decoder with the right sizes.
void decodeAsImage(std::span<const std::uint8_t> input)
{
    constexpr std::uint32_t kBytePair = 0x102822AA;
    if (input.size() < 0x80 || e32::readU32(input, 0x1C) != kBytePair)
        return;
    const std::size_t codeOffset = e32::readU32(input, 0x64);
    const std::size_t codeSize = e32::readU32(input, 0x30);
    const std::size_t bodySize = e32::readU32(input, 0x7C);
    constexpr std::size_t kLimit = 16 << 20;
    if (codeOffset > input.size() || codeSize > bodySize || bodySize > kLimit)
        return;
    tolerateCorruption([&] {
        const auto code = e32::bytePairDecodeBlock(input.subspan(codeOffset), codeSize);
        e32::bytePairDecodeBlock(input.subspan(codeOffset + code.consumed), bodySize - codeSize);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);

    if (size >= 2) {
        // Expected size from the first two bytes: up to four pages, enough for every block rule.
        const std::size_t expected = static_cast<std::size_t>(data[0] | (data[1] & 0x3F) << 8);
        tolerateCorruption([&] { e32::bytePairDecodeBlock(input.subspan(2), expected); });
        tolerateCorruption([&] { e32::bytePairDecodePage(input.subspan(2), expected % 4097); });
    }
    decodeAsImage(input);

    const auto block = e32::bytePairEncodeBlock(input);
    const auto decoded = e32::bytePairDecodeBlock(block, size);
    if (decoded.data.size() != size || !std::equal(decoded.data.begin(), decoded.data.end(), input.begin()) ||
        decoded.consumed != block.size())
        std::abort();

    if (size <= 48 && e32::bytePairEncodePage(input) != bytepair_test::referenceEncodePage(input))
        std::abort();
    return 0;
}
