// Encoder of the Symbian "deflate" method, written to give the very bytes the SDK tools give.
//
// Any stream with valid codes decodes, but only one parse and one choice among equally good
// Huffman codes reproduce the tools' output, so an image that is decompressed and compressed
// again comes back unchanged. The tools' choices, followed here:
//
// - Matches are found through hash chains over the last 4096 positions. The tools hash the next
//   three bytes of a position ((b0 + 256·b1 + 65536·b2) × 0xAC4B9B19, top 8 bits) and store for
//   each entry the gap to the previous position of its chain (capped at 8192), following a chain
//   while the total distance stays within 4096. A candidate is only compared in full when it
//   agrees with the input at the length of the best match so far, a longer match replaces the
//   best one (so the nearest of equal matches wins), and a match that runs up to the 258-byte
//   limit (or to the end of the input) is taken at once. The matcher below gets the same
//   matches from finer chains (see Matcher).
// - Parsing is lazy by one step: a match found at p is held back while the match at p+1 is looked
//   up. If the later match is shorter, the held one is emitted and the positions it covers are
//   added to the chains; otherwise the byte at p becomes a literal and the later match is held
//   instead, even when it is only as long, which is why long runs of one byte come out mostly
//   as literals. Inputs of up to 3 bytes are all literals.
// - The parse is done once; its symbols give the frequencies for the two Huffman codes
//   (huffman_lengths.h), then the code-length table and the same symbols are written, the end
//   symbol last, and the final byte is padded with 1 bits.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "e32/deflate/bit_writer.h"
#include "e32/deflate/canonical_code.h"
#include "e32/deflate/code_length_table.h"
#include "e32/deflate/deflate.h"
#include "e32/deflate/huffman_lengths.h"
#include "e32/deflate/symbols.h"

namespace e32 {

using namespace deflate;

namespace {

struct Match {
    std::uint32_t length = 0;
    std::uint32_t distance = 0;
};

// The number of equal bytes at a and b, at most `limit`.
std::uint32_t commonLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit)
{
    std::uint32_t k = 0;
    while (k + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (const std::uint64_t diff = x ^ y) {
            if constexpr (std::endian::native == std::endian::little)
                return k + static_cast<std::uint32_t>(std::countr_zero(diff) / 8);
            else
                return k + static_cast<std::uint32_t>(std::countl_zero(diff) / 8);
        }
        k += 8;
    }
    while (k < limit && a[k] == b[k])
        ++k;
    return k;
}

// The tools chain positions by an 8-bit hash of their next three bytes and take, among the
// chained positions at most 4096 bytes back, the longest match, the nearest of equal ones (a
// candidate is compared in full only if it agrees at the length of the best match so far, which
// never skips a longer match). Only a position with the same three bytes can give a match of 3
// or more, and shorter ones are never used, so chains over a finer hash of the same three bytes,
// holding the same positions, give the same matches while visiting far fewer candidates.
//
// A second set of chains hashes four bytes. The nearest position with the same three bytes is
// the best match unless a longer one exists, and a longer one has the same four bytes; the
// nearest such is found on the four-byte chain, which in code is much shorter than the
// three-byte one. Walked in the same order with the same rule, the two give the tools' match.
class Matcher {
public:
    explicit Matcher(std::span<const std::uint8_t> data) : data_(data.data()), size_(data.size())
    {
        std::memset(head_.data(), 0xFF, sizeof head_); // -1: no position yet
        std::memset(head4_.data(), 0xFF, sizeof head4_);
    }

    // Enters position p (which has two bytes after it) into its chains.
    void insert(std::int64_t p) { insert(p, hashesAt(p)); }

    // Returns the longest match for p within the window, the nearest of equal ones, then enters p.
    Match find(std::int64_t p)
    {
        const Hashes hashes = hashesAt(p);
        const std::uint8_t* here = data_ + p;
        const auto limit =
            static_cast<std::uint32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size_) - p, kMaxMatch));
        const std::int64_t windowStart = std::max<std::int64_t>(p - kWindowSize, 0);
        Match best;
        for (std::int64_t q = head_[hashes.three]; q >= windowStart; q = chains_[slot(q)].three) {
            const std::uint8_t* candidate = data_ + q;
            if (((wordAt(candidate) ^ hashes.key) & 0xFFFFFF) == 0) {
                best = {commonLength(candidate, here, limit), static_cast<std::uint32_t>(p - q)};
                break;
            }
        }
        if (best.length >= 3 && best.length < limit) {
            for (std::int64_t q = head4_[hashes.four]; q >= windowStart; q = chains_[slot(q)].four) {
                const std::uint8_t* candidate = data_ + q;
                if (candidate[best.length] != here[best.length])
                    continue;
                const std::uint32_t length = commonLength(candidate, here, limit);
                if (length > best.length) {
                    best = {length, static_cast<std::uint32_t>(p - q)};
                    if (length == limit)
                        break;
                }
            }
        }
        insert(p, hashes);
        return best;
    }

private:
    static constexpr unsigned kHashBits = 13;
    static constexpr std::uint32_t kNoFour = ~std::uint32_t{0};

    struct Hashes {
        std::uint32_t key; // the next three bytes, the first lowest (and the fourth above them)
        std::uint32_t three;
        std::uint32_t four; // kNoFour when fewer than four bytes are left
    };

    // The previous position of each chain a position is on.
    struct Links {
        std::int32_t three;
        std::int32_t four;
    };

    static std::size_t slot(std::int64_t p) { return static_cast<std::size_t>(p) % kWindowSize; }

    Hashes hashesAt(std::int64_t p) const
    {
        const std::uint8_t* at = data_ + p;
        if (static_cast<std::size_t>(p) + 4 <= size_) {
            const std::uint32_t key = wordAt(at);
            return {key, hashThree(key & 0xFFFFFF), (key * 0x85EBCA77u) >> (32 - kHashBits)};
        }
        const std::uint32_t key = at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16);
        return {key, hashThree(key), kNoFour};
    }

    // Four bytes, the first lowest. A candidate always has four bytes: it lies before a position
    // with three.
    static std::uint32_t wordAt(const std::uint8_t* at)
    {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap32(word);
        return word;
    }

    static std::uint32_t hashThree(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kHashBits); }

    void insert(std::int64_t p, Hashes hashes)
    {
        Links& links = chains_[slot(p)];
        links.three = head_[hashes.three];
        head_[hashes.three] = static_cast<std::int32_t>(p);
        if (hashes.four != kNoFour) {
            links.four = head4_[hashes.four];
            head4_[hashes.four] = static_cast<std::int32_t>(p);
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::array<std::int32_t, std::size_t{1} << kHashBits> head_;
    std::array<std::int32_t, std::size_t{1} << kHashBits> head4_;
    std::array<Links, kWindowSize> chains_; // written before read
};

// One parsed symbol: a literal byte, or a match with its length in the upper half.
using Token = std::uint32_t;

constexpr Token literalToken(std::uint8_t byte)
{
    return byte;
}
constexpr Token matchToken(Match m)
{
    return (m.length << 16) | m.distance;
}

// Parses `data` into tokens, handing each to `sink` in order.
template <typename Sink>
void parse(std::span<const std::uint8_t> data, Sink&& sink)
{
    const auto n = static_cast<std::int64_t>(data.size());
    std::int64_t p = 0;
    if (n > 3) {
        Matcher matcher(data);
        Match pending;
        while (p + 2 < n) {
            const Match found = matcher.find(p);
            if (pending.length != 0 && found.length < pending.length) {
                sink(matchToken(pending));
                for (std::int64_t q = p + 1; q <= p + pending.length - 2 && q + 2 < n; ++q)
                    matcher.insert(q);
                p += pending.length - 2;
                pending = {};
            } else if (found.length < kMinMatch) {
                sink(literalToken(data[static_cast<std::size_t>(p)]));
            } else {
                if (pending.length != 0)
                    sink(literalToken(data[static_cast<std::size_t>(p - 1)]));
                pending = found;
            }
            ++p;
        }
        if (pending.length != 0) {
            sink(matchToken(pending));
            p += pending.length - 1;
        }
    }
    for (; p < n; ++p)
        sink(literalToken(data[static_cast<std::size_t>(p)]));
}

constexpr std::array<SchemeCode, kMaxMatch - kMinMatch + 1> kLengthCodes = [] {
    std::array<SchemeCode, kMaxMatch - kMinMatch + 1> t{};
    for (unsigned v = 0; v < t.size(); ++v)
        t[v] = schemeEncode(v);
    return t;
}();

constexpr std::array<SchemeCode, kWindowSize> kDistanceCodes = [] {
    std::array<SchemeCode, kWindowSize> t{};
    for (unsigned v = 0; v < t.size(); ++v)
        t[v] = schemeEncode(v);
    return t;
}();

struct HuffmanCode {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> codes;
};

HuffmanCode buildCode(std::span<const std::uint32_t> frequencies)
{
    HuffmanCode code;
    code.lengths = huffmanCodeLengths(frequencies);
    code.codes = canonicalCodes(code.lengths);
    return code;
}

// Tokens are kept between the counting and the writing pass up to this many (4 MiB, more than
// any real image needs); a larger body is parsed a second time instead, so the encoder's memory
// stays bounded by its output whatever the body's size.
constexpr std::size_t kMaxKeptTokens = 1u << 20;

} // namespace

void deflateEncodeInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> data)
{
    std::array<std::uint32_t, kLiteralLengthSymbols> literalFrequencies{};
    std::array<std::uint32_t, kDistanceSymbols> distanceFrequencies{};
    std::uint64_t extraBits = 0;
    std::vector<Token> kept;
    // A token per input byte at most: reserved once rather than grown (and copied) in steps.
    kept.reserve(std::min(data.size(), kMaxKeptTokens));
    bool allKept = true;
    parse(data, [&](Token t) {
        if (t < kLiteralCount) {
            ++literalFrequencies[t];
        } else {
            const SchemeCode length = kLengthCodes[(t >> 16) - kMinMatch];
            const SchemeCode dist = kDistanceCodes[(t & 0xFFFF) - 1];
            ++literalFrequencies[kLiteralCount + length.code];
            ++distanceFrequencies[dist.code];
            extraBits += length.extraBitCount + dist.extraBitCount;
        }
        if (!allKept)
            return;
        if (kept.size() < kMaxKeptTokens) {
            kept.push_back(t);
        } else {
            allKept = false;
            std::vector<Token>().swap(kept);
        }
    });
    ++literalFrequencies[kEndOfStream];
    const HuffmanCode literal = buildCode(literalFrequencies);
    const HuffmanCode distance = buildCode(distanceFrequencies);

    CodeLengths table{};
    std::copy(literal.lengths.begin(), literal.lengths.end(), table.begin());
    std::copy(distance.lengths.begin(), distance.lengths.end(), table.begin() + kLiteralLengthSymbols);

    // The exact size is known from the counts, so the output is allocated once.
    std::uint64_t symbolBits = extraBits;
    for (std::size_t s = 0; s < literalFrequencies.size(); ++s)
        symbolBits += std::uint64_t{literalFrequencies[s]} * literal.lengths[s];
    for (std::size_t s = 0; s < distanceFrequencies.size(); ++s)
        symbolBits += std::uint64_t{distanceFrequencies[s]} * distance.lengths[s];
    BitWriter writer(out);
    writeCodeLengths(writer, table);
    out.reserve(out.size() + static_cast<std::size_t>(symbolBits / 8) + 64);

    const auto write = [&](Token t) {
        if (t < kLiteralCount) {
            writer.put(literal.codes[t], literal.lengths[t]);
            return;
        }
        const SchemeCode length = kLengthCodes[(t >> 16) - kMinMatch];
        const unsigned lengthSymbol = kLiteralCount + length.code;
        writer.put(literal.codes[lengthSymbol], literal.lengths[lengthSymbol]);
        writer.put(length.extraBits, length.extraBitCount);
        const SchemeCode dist = kDistanceCodes[(t & 0xFFFF) - 1];
        writer.put(distance.codes[dist.code], distance.lengths[dist.code]);
        writer.put(dist.extraBits, dist.extraBitCount);
    };
    if (allKept) {
        for (const Token t : kept)
            write(t);
    } else {
        parse(data, write);
    }
    writer.put(literal.codes[kEndOfStream], literal.lengths[kEndOfStream]);
    writer.finishWithOnes();
}

std::vector<std::uint8_t> deflateEncode(std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> out;
    deflateEncodeInto(out, data);
    return out;
}

} // namespace e32
