// Bytepair decoding.
//
// The format, as this decoder reads it
// ------------------------------------
// A part of an image (the code, or everything after it) is stored as one block:
//
//   i32 total size of the block, header included   (not trusted: the loader ignores it too)
//   i32 size of the part once decoded              (likewise; the caller knows the real size)
//   u16 P, the number of pages = ceil(part size / 4096)
//   P x u16, the stored size of each page
//   the P stored pages, back to back
//
// Every page decodes on its own to 4096 bytes, except the last, which gets what is left.
//
// A stored page starts with a count n of tokens. With n = 0 the rest of the page is the data
// itself. Otherwise the next byte is the escape marker M, then the token definitions: for fewer
// than 32 tokens, n triples (token, first, second); from 32 on, a 32-byte bitmap of the token
// values followed by a (first, second) pair for each token in increasing value. The rest of the
// page is the coded stream: M means "the next byte is plain data", a token stands for its first
// component followed by its second (each of which may be a token again), any other byte is itself.
//
// A hostile page could define tokens that refer to each other in a loop, define one twice, give a
// token the marker's value, or nest tokens so deep that the device's expansion stack overflows.
// Those tables are refused before any data is decoded. Expansions are sized up front (capped just
// past a page) so an oversized token fails before it writes anything. They are made before the
// stream is read (or where a token is first used, if they do not fit the room kept for them), so
// each coded byte costs one table look-up and one short copy, with no branch on what kind of
// byte it is unless it is the escape marker or a long expansion.
#include "e32/bytepair/bytepair.h"
#include "e32/bytepair/page_format.h"
#include "e32/error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace e32 {
namespace {

using namespace bytepair;

[[noreturn]] void corrupt(const std::string& detail)
{
    throw FormatError("the bytepair-compressed data is corrupt: " + detail);
}

// How a page is named in messages: "page 3 of 10" inside a block, "the page" on its own.
struct PageName {
    std::size_t index = 0; // from 0
    std::size_t count = 0; // 0 when the page is decoded on its own

    std::string text() const
    {
        if (count == 0)
            return "the page";
        return "page " + std::to_string(index + 1) + " of " + std::to_string(count);
    }
};

// Expansions longer than this cannot fit any page, so their exact length does not matter.
constexpr std::uint16_t kTooLong = kPageSize + 1;

// A short expansion is copied as one block of this many bytes through a register, rather than by
// a call sized at run time; the bytes past its end are written over by what follows.
constexpr std::size_t kBlock = 16;

// The page is decoded in a working area: every byte value once (a plain byte is a one-byte
// expansion copied from there), then the expansions of the page's tokens, made before the coded
// stream is read, then the page itself. Each part has a block's room behind it, so a block copy
// never leaves the area. Real pages need a few hundred bytes of expansions; a token that does not
// fit is expanded where it is first used instead.
constexpr std::size_t kExpansionsAt = 256 + kBlock;
constexpr std::size_t kExpansionsSize = 2 * kPageSize;
constexpr std::size_t kOutputAt = kExpansionsAt + kExpansionsSize + kBlock;
constexpr std::size_t kWorkSize = kOutputAt + kPageSize + kBlock;
static_assert(kWorkSize <= 0xFFFF, "an expansion's place must fit 16 bits");

// What each byte of the coded stream stands for, looked up once per byte: the place of its
// expansion in the working area (low 16 bits) and its length (high 16 bits). Lengths above kBlock
// take the slow path, which also handles the two kinds of byte that are not a copy yet.
constexpr std::uint32_t kMarkerCode = 0xFFFF;     // the escape marker
constexpr std::uint32_t kUnexpandedCode = 0xFFFE; // a token not yet expanded on this page
static_assert(kTooLong < kUnexpandedCode);

constexpr std::uint32_t entry(std::size_t place, std::size_t length)
{
    return static_cast<std::uint32_t>(length << 16 | place);
}

constexpr std::array<std::uint32_t, 256> kPlainEntries = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::size_t value = 0; value < 256; ++value)
        entries[value] = entry(value, 1);
    return entries;
}();

// Set bits of each byte value, without a library call where the target has no instruction for it.
constexpr std::array<std::uint8_t, 256> kBitsSet = [] {
    std::array<std::uint8_t, 256> bits{};
    for (std::size_t value = 0; value < 256; ++value)
        bits[value] = static_cast<std::uint8_t>(std::popcount(value));
    return bits;
}();

// From this many tokens on, a page's tables are refilled whole rather than token by token.
constexpr std::size_t kRefillFrom = 64;

// A byte value's part in the page's token table; a token is sized once all its parts are.
enum Kind : std::uint8_t { kPlain, kToken, kSizing, kSized };

class PageDecoder {
public:
    PageDecoder()
    {
        for (std::size_t value = 0; value < 256; ++value)
            work_[value] = static_cast<std::uint8_t>(value);
        kind_.fill(kPlain);
        length_.fill(1);
    }

    // Decodes `page`, which must give exactly `size` bytes; returns them (valid until the next
    // page is decoded).
    std::span<const std::uint8_t> run(std::span<const std::uint8_t> page, std::size_t size, PageName name)
    {
        page_ = page;
        name_ = name;
        if (page_.empty())
            fail("is empty");
        const unsigned count = page_[0];
        if (count == 0) {
            const auto data = page_.subspan(1);
            if (data.size() != size)
                fail("holds " + std::to_string(data.size()) + " bytes where " + std::to_string(size) +
                     " are expected");
            return data;
        }
        const std::size_t dataStart = readTable(count);
        sizeTokens();
        decodeStream(dataStart, size);
        return std::span<const std::uint8_t>(work_).subspan(kOutputAt, size);
    }

private:
    [[noreturn]] void fail(const std::string& what) const { corrupt(name_.text() + " " + what); }

    void need(std::size_t end) const
    {
        if (end > page_.size())
            fail("ends inside its token table");
    }

    void define(unsigned token, std::uint8_t first, std::uint8_t second)
    {
        if (token == marker_)
            fail("uses its escape marker as a token");
        if (kind_[token] != kPlain)
            fail("defines a token twice");
        if (first == marker_ || second == marker_)
            fail("has a token made of its escape marker");
        kind_[token] = kToken;
        first_[token] = first;
        second_[token] = second;
        entries_[token] = entry(0, kUnexpandedCode);
        tokens_[tokenCount_++] = static_cast<std::uint8_t>(token);
    }

    // Makes every value plain again. Only the last page's tokens and marker differ from that, so
    // with a few tokens only they are written; with many, refilling the whole tables in wide
    // stores is cheaper than five scattered stores a token.
    void forgetTokens()
    {
        if (tokenCount_ > kRefillFrom) {
            kind_.fill(kPlain);
            length_.fill(1);
            depth_.fill(0);
            entries_ = kPlainEntries;
            tokenCount_ = 0;
            return;
        }
        for (std::size_t i = 0; i < tokenCount_; ++i) {
            const std::uint8_t token = tokens_[i];
            kind_[token] = kPlain;
            length_[token] = 1;
            depth_[token] = 0;
            entries_[token] = kPlainEntries[token];
        }
        entries_[marker_] = kPlainEntries[marker_];
        tokenCount_ = 0;
    }

    // Returns where the coded stream starts.
    std::size_t readTable(unsigned count)
    {
        need(2);
        forgetTokens();
        expansionsUsed_ = 0;
        marker_ = page_[1];
        entries_[marker_] = entry(0, kMarkerCode);
        std::size_t at = 2;
        if (count < kBitmapTokenCount) {
            need(at + 3 * std::size_t{count});
            for (unsigned i = 0; i < count; ++i, at += 3)
                define(page_[at], page_[at + 1], page_[at + 2]);
            // Sized in value order, as the bitmap form lists them, so a page with several faults
            // names the same one whichever form it has.
            std::sort(tokens_.begin(), tokens_.begin() + tokenCount_);
            return at;
        }
        need(at + kBitmapBytes);
        const auto bitmap = page_.subspan(at, kBitmapBytes);
        unsigned bits = 0;
        for (const std::uint8_t byte : bitmap)
            bits += kBitsSet[byte];
        if (bits != count)
            fail("lists " + std::to_string(bits) + " tokens in its bitmap but counts " + std::to_string(count));
        at += kBitmapBytes;
        need(at + 2 * std::size_t{count});
        for (unsigned byteIndex = 0; byteIndex < kBitmapBytes; ++byteIndex)
            for (unsigned bitsLeft = bitmap[byteIndex]; bitsLeft != 0; bitsLeft &= bitsLeft - 1) {
                define(byteIndex * 8 + static_cast<unsigned>(std::countr_zero(bitsLeft)), page_[at], page_[at + 1]);
                at += 2;
            }
        return at;
    }

    // Sizes every expansion and refuses loops and nesting the device could not follow. A plain
    // byte counts as one byte at depth 0, so a token's size and depth need no test of its parts.
    void sizeTokens()
    {
        // Tokens being sized, innermost last; each is pushed once, so 255 entries are enough.
        std::array<std::uint8_t, 256> stack;
        for (std::size_t i = 0; i < tokenCount_; ++i) {
            const std::uint8_t root = tokens_[i];
            if (kind_[root] == kSized)
                continue;
            std::size_t top = 0;
            stack[top++] = root;
            kind_[root] = kSizing;
            while (top > 0) {
                const std::uint8_t token = stack[top - 1];
                const std::uint8_t first = first_[token];
                const std::uint8_t second = second_[token];
                const bool firstOpen = kind_[first] == kToken || kind_[first] == kSizing;
                if (firstOpen || kind_[second] == kToken || kind_[second] == kSizing) {
                    const std::uint8_t open = firstOpen ? first : second;
                    if (kind_[open] == kSizing)
                        fail("has a token that expands into itself");
                    kind_[open] = kSizing;
                    stack[top++] = open;
                    continue;
                }
                const unsigned nesting = std::max(depth_[first], depth_[second]) + 1u;
                if (nesting > kMaxNesting)
                    fail("nests its tokens deeper than " + std::to_string(kMaxNesting) + " levels");
                depth_[token] = static_cast<std::uint8_t>(nesting);
                const auto length =
                    static_cast<std::uint16_t>(std::min<unsigned>(length_[first] + length_[second], kTooLong));
                length_[token] = length;
                kind_[token] = kSized;
                --top;
                prepare(token, length);
            }
        }
    }

    // Makes a sized token's expansion ahead of the stream from those of its parts, if they are
    // made and there is room.
    void prepare(std::uint8_t token, std::size_t length)
    {
        if (length > kExpansionsSize - expansionsUsed_)
            return;
        const std::uint32_t first = entries_[first_[token]];
        const std::uint32_t second = entries_[second_[token]];
        if ((first >> 16) == kUnexpandedCode || (second >> 16) == kUnexpandedCode)
            return;
        const std::size_t place = kExpansionsAt + expansionsUsed_;
        std::uint8_t* const to = work_.data() + place;
        copyExpansion(to, first);
        copyExpansion(to + (first >> 16), second);
        entries_[token] = entry(place, length);
        expansionsUsed_ += length;
    }

    // Copies a made expansion to `to`; may write up to a block past its end.
    void copyExpansion(std::uint8_t* to, std::uint32_t known)
    {
        const std::uint32_t length = known >> 16;
        if (length <= kBlock)
            copyBlock(to, work_.data() + (known & 0xFFFF));
        else
            std::memcpy(to, work_.data() + (known & 0xFFFF), length);
    }

    [[noreturn]] void overflow(std::size_t target) const
    {
        fail("decodes to more than " + std::to_string(target) + " bytes");
    }

    // Writes a token's first expansion at `to`. Every token met on the way is written out whole
    // before anything after it, so its place is known once it is met and later uses copy it.
    void expand(std::uint8_t token, std::uint8_t* to)
    {
        std::uint8_t* const work = work_.data();
        // Nesting is at most kMaxNesting, so at most kMaxNesting + 1 entries wait at once.
        std::array<std::uint8_t, kMaxNesting + 2> stack;
        std::size_t top = 0;
        stack[top++] = token;
        while (top > 0) {
            const std::uint8_t value = stack[--top];
            const std::uint32_t known = entries_[value];
            const std::uint32_t length = known >> 16;
            if (length <= kBlock) {
                copyBlock(to, work + (known & 0xFFFF));
                to += length;
            } else if (length == kUnexpandedCode) {
                entries_[value] = entry(static_cast<std::size_t>(to - work), length_[value]);
                stack[top++] = second_[value];
                stack[top++] = first_[value];
            } else {
                std::memcpy(to, work + (known & 0xFFFF), length);
                to += length;
            }
        }
    }

    // Copies a block through a register, so it may overlap the bytes it copies from.
    static void copyBlock(std::uint8_t* to, const std::uint8_t* from)
    {
        std::array<std::uint8_t, kBlock> block;
        std::memcpy(block.data(), from, kBlock);
        std::memcpy(to, block.data(), kBlock);
    }

    void decodeStream(std::size_t at, std::size_t target)
    {
        const std::uint8_t* in = page_.data() + at;
        const std::uint8_t* const end = page_.data() + page_.size();
        std::uint8_t* const work = work_.data();
        std::uint8_t* const out = work + kOutputAt;
        std::size_t produced = 0;
        while (in != end) {
            const std::uint8_t byte = *in++;
            const std::uint32_t known = entries_[byte];
            const std::uint32_t length = known >> 16;
            if (length <= kBlock) [[likely]] {
                // Plain bytes and short expansions. A write past the target lands in the spare
                // room behind the page and is refused at once.
                copyBlock(out + produced, work + (known & 0xFFFF));
                produced += length;
                if (produced > target) [[unlikely]]
                    overflow(target);
                continue;
            }
            if (length == kMarkerCode) {
                if (in == end)
                    fail("ends with its escape marker");
                if (produced == target)
                    overflow(target);
                out[produced++] = *in++;
                continue;
            }
            const std::size_t size = length_[byte];
            if (size > target - produced)
                overflow(target);
            if (length == kUnexpandedCode)
                expand(byte, out + produced);
            else
                std::memcpy(out + produced, work + (known & 0xFFFF), size);
            produced += size;
        }
        if (produced != target)
            fail("decodes to " + std::to_string(produced) + " bytes where " + std::to_string(target) + " are expected");
    }

    std::span<const std::uint8_t> page_;
    PageName name_;
    std::uint8_t marker_ = 0;
    std::array<std::uint8_t, kWorkSize> work_{};
    std::array<std::uint32_t, 256> entries_ = kPlainEntries;
    std::array<Kind, 256> kind_{};
    std::array<std::uint8_t, 256> first_{};
    std::array<std::uint8_t, 256> second_{};
    std::array<std::uint16_t, 256> length_{}; // bytes of the expansion, capped at kTooLong
    std::array<std::uint8_t, 256> depth_{};
    std::array<std::uint8_t, 256> tokens_{}; // the page's tokens, in value order once read
    std::size_t tokenCount_ = 0;
    std::size_t expansionsUsed_ = 0;
};

} // namespace

std::vector<std::uint8_t> bytePairDecodePage(std::span<const std::uint8_t> page, std::size_t expectedSize)
{
    if (expectedSize > kPageSize)
        throw std::invalid_argument("a bytepair page decodes to at most 4096 bytes");
    PageDecoder decoder; // holds the decoded bytes
    const auto decoded = decoder.run(page, expectedSize, PageName{});
    return std::vector<std::uint8_t>(decoded.begin(), decoded.end());
}

std::size_t bytePairDecodeBlockInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> input,
                                    std::size_t expectedSize)
{
    if (input.size() < kBlockHeaderSize)
        corrupt("the block header is cut short");
    const std::size_t pageCount = readU16(input, 8);
    const std::size_t neededPages = pageCountFor(expectedSize);
    if (pageCount != neededPages)
        corrupt("the block has " + std::to_string(pageCount) + " pages where " + std::to_string(expectedSize) +
                " bytes need " + std::to_string(neededPages));

    const std::size_t tableEnd = kBlockHeaderSize + 2 * pageCount;
    if (tableEnd > input.size())
        corrupt("the page size table is cut short");
    // Every page must lie inside the input before anything is allocated: this bounds the output
    // by the input (each page takes at least one byte and yields at most 4096).
    std::size_t end = tableEnd;
    for (std::size_t k = 0; k < pageCount; ++k) {
        const std::size_t size = readU16(input, kBlockHeaderSize + 2 * k);
        const PageName name{k, pageCount};
        if (size == 0)
            corrupt(name.text() + " has a stored size of 0");
        if (size > kMaxStoredPageSize)
            corrupt(name.text() + " has a stored size of " + std::to_string(size) + " bytes, more than the " +
                    std::to_string(kMaxStoredPageSize) + " a page may take");
        end += size;
        if (end > input.size())
            corrupt(name.text() + " runs past the end of the data");
    }

    // Each page is appended as it is decoded: the output is written once, never zeroed first, and
    // reserving first keeps it in one place.
    out.reserve(out.size() + expectedSize);
    std::size_t at = tableEnd;
    PageDecoder decoder;
    for (std::size_t k = 0; k < pageCount; ++k) {
        const std::size_t size = readU16(input, kBlockHeaderSize + 2 * k);
        const std::size_t outSize = std::min(kPageSize, expectedSize - k * kPageSize);
        const auto decoded = decoder.run(input.subspan(at, size), outSize, PageName{k, pageCount});
        out.insert(out.end(), decoded.begin(), decoded.end());
        at += size;
    }
    return end;
}

BytePairDecoded bytePairDecodeBlock(std::span<const std::uint8_t> input, std::size_t expectedSize)
{
    BytePairDecoded result;
    result.consumed = bytePairDecodeBlockInto(result.data, input, expectedSize);
    return result;
}

} // namespace e32
