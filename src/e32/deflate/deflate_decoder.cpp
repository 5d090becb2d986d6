// Decoder of the Symbian "deflate" method.
//
// The format, in short. Despite the name it is not the deflate of zlib: a compressed body is a
// single LZ77 + Huffman stream with no header, no blocks and no checksum, read most-significant
// bit first. It starts with the code lengths of two canonical Huffman codes (code_length_table.h):
// 285 literal/length symbols (bytes 0–255, match lengths 256–283, end of data 284) and 44
// distance symbols. Then come symbols: a literal is a byte of output; a length symbol is followed
// by its extra bits, a distance symbol and the distance's extra bits (symbols.h), and copies
// 3…258 bytes from 1…4096 bytes back, possibly overlapping what it writes; symbol 284 ends the
// stream, and the last byte is padded with 1 bits. Nothing says how long the output is: the
// caller knows it from the image header, and the decoder requires exactly that many bytes.
//
// Every input is treated as hostile: the output is bounded by the expected size (and a stream too
// short to produce it is refused before anything is allocated), the code lengths must form
// proper codes, no match may reach before the start of the output, and no bit is read past the
// end of the input.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "e32/deflate/bit_reader.h"
#include "e32/deflate/canonical_code.h"
#include "e32/deflate/code_length_table.h"
#include "e32/deflate/corrupt.h"
#include "e32/deflate/deflate.h"
#include "e32/deflate/huffman_decoder.h"
#include "e32/deflate/symbols.h"

namespace e32 {

using namespace deflate;

namespace {

constexpr unsigned kLiteralLengthTableBits = 11;
constexpr unsigned kDistanceTableBits = 9;

static_assert(kMaxDeflateExpansion == 8 * kMaxMatch / 2);

// How much the output grows at a time: small enough to stay in the cache between being zeroed and
// being written.
constexpr std::size_t kOutputStep = 256 * 1024;

// Grows the output to hold at least `needed` bytes after `start`, a step at a time; returns the
// new room.
std::size_t makeRoom(std::vector<std::uint8_t>& data, std::size_t start, std::size_t expectedSize, std::size_t needed,
                     std::size_t limit)
{
    if (needed > expectedSize)
        throwCorrupt("it decodes to more than " + std::to_string(expectedSize) + " bytes");
    limit = std::min(expectedSize, std::max(needed, limit + kOutputStep));
    data.resize(start + limit);
    return limit;
}

void copyMatch(std::uint8_t* out, std::size_t distance, std::size_t length, std::size_t room)
{
    const std::uint8_t* from = out - distance;
    if (room >= length + 8) {
        // Room to spare past the match lets whole words be copied; a word never reads bytes it
        // has not written yet as long as the distance is at least its size.
        if (distance >= 8) {
            for (std::size_t i = 0; i < length; i += 8)
                std::memcpy(out + i, from + i, 8);
            return;
        }
        if (distance == 1) {
            std::memset(out, *from, length);
            return;
        }
    }
    for (std::size_t i = 0; i < length; ++i)
        out[i] = from[i];
}

} // namespace

std::size_t deflateDecodeInto(std::vector<std::uint8_t>& data, std::span<const std::uint8_t> stream,
                              std::size_t expectedSize)
{
    if (stream.size() <= std::numeric_limits<std::size_t>::max() / kMaxDeflateExpansion &&
        expectedSize > stream.size() * kMaxDeflateExpansion)
        throwCorrupt(std::to_string(stream.size()) + " bytes cannot hold " + std::to_string(expectedSize) +
                     " bytes of data");

    BitReader reader(stream);
    const CodeLengths lengths = readCodeLengths(reader);
    const std::span<const std::uint8_t> literalLengths(lengths.data(), kLiteralLengthSymbols);
    const std::span<const std::uint8_t> distanceLengths(lengths.data() + kLiteralLengthSymbols, kDistanceSymbols);
    if (!isValidCodeLengthSet(literalLengths))
        throwCorrupt("its literal/length code lengths do not form a valid Huffman code");
    if (!isValidCodeLengthSet(distanceLengths))
        throwCorrupt("its distance code lengths do not form a valid Huffman code");
    const HuffmanDecoder<kLiteralLengthTableBits> literalDecoder(literalLengths);
    const HuffmanDecoder<kDistanceTableBits> distanceDecoder(distanceLengths);

    // The output grows as it is produced, up to the expected size, so a stream that fails early
    // costs little. It grows a cache-sized step at a time: each step is zeroed by the vector and
    // written by the decoder while it is still in the cache. Reserving first keeps it in one place
    // (untouched capacity costs no memory), so earlier output is never copied and matches can
    // reach back across steps.
    const std::size_t start = data.size();
    data.reserve(start + expectedSize);
    std::size_t out = 0;   // bytes decoded, after `start`
    std::size_t limit = 0; // bytes of room after `start`
    // Kept apart from the vector (byte writes could alias its own fields) and out of any lambda, so
    // the loop keeps them in registers.
    std::uint8_t* buffer = nullptr;
    limit = makeRoom(data, start, expectedSize, 0, limit);
    buffer = data.data() + start;

    // A copy that no call outside this function sees, so the compiler keeps it in registers.
    BitReader bits = reader;
    for (;;) {
        bits.refillBelow(kMaxCodeLength);
        const unsigned symbol = literalDecoder.decode(bits);
        if (symbol < kLiteralCount) {
            if (out == limit) [[unlikely]] {
                limit = makeRoom(data, start, expectedSize, out + 1, limit);
                buffer = data.data() + start;
            }
            buffer[out++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        if (symbol == kEndOfStream)
            break;

        const SchemeBase lengthCode = kLengthBases[symbol - kLiteralCount];
        const std::size_t length = lengthCode.base + bits.take(lengthCode.extraBitCount);
        if (distanceDecoder.empty())
            throwCorrupt("it has a match but no distance code");
        bits.refill();
        const SchemeBase distanceCode = kDistanceBases[distanceDecoder.decode(bits)];
        const std::size_t distance = distanceCode.base + bits.take(distanceCode.extraBitCount);
        if (distance > out)
            throwCorrupt("a match reaches " + std::to_string(distance) + " bytes back after only " +
                         std::to_string(out) + " bytes of output");
        if (length > limit - out) [[unlikely]] {
            limit = makeRoom(data, start, expectedSize, out + length, limit);
            buffer = data.data() + start;
        }
        copyMatch(buffer + out, distance, length, limit - out);
        out += length;
    }

    if (out != expectedSize)
        throwCorrupt("it decodes to " + std::to_string(out) + " bytes instead of " + std::to_string(expectedSize));
    return (bits.bitsConsumed() + 7) / 8;
}

DeflateDecoded deflateDecode(std::span<const std::uint8_t> stream, std::size_t expectedSize)
{
    DeflateDecoded result;
    result.consumed = deflateDecodeInto(result.data, stream, expectedSize);
    return result;
}

} // namespace e32
