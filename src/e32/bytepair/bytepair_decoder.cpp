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
// past a page) so an oversized token fails before it writes anything, and a token's first
// expansion is kept in the output so later uses are a copy.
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

// Pages of output made room for at a time.
constexpr std::size_t kPagesPerStep = 64;

// Expansions longer than this cannot fit any page, so their exact length does not matter.
constexpr std::uint16_t kTooLong = kPageSize + 1;

// What a byte of the coded stream is, looked up once per byte.
enum class ByteKind : std::uint8_t { Plain, Token, Marker };

struct TokenTable {
    std::uint8_t marker = 0;
    std::array<ByteKind, 256> kind{}; // all plain until the table says otherwise
    std::array<bool, 256> isToken{};
    std::array<std::uint8_t, 256> first{};
    std::array<std::uint8_t, 256> second{};
    std::array<std::uint16_t, 256> length{}; // bytes of the expansion, capped at kTooLong
};

class PageDecoder {
public:
    PageDecoder(std::span<const std::uint8_t> page, std::span<std::uint8_t> out, PageName name)
        : page_(page), out_(out), name_(name)
    {}

    void run()
    {
        if (page_.empty())
            fail("is empty");
        const unsigned count = page_[0];
        if (count == 0) {
            copyRaw();
            return;
        }
        const std::size_t dataStart = readTable(count);
        checkNesting();
        decodeStream(dataStart);
    }

private:
    [[noreturn]] void fail(const std::string& what) const { corrupt(name_.text() + " " + what); }

    void copyRaw()
    {
        const auto data = page_.subspan(1);
        if (data.size() != out_.size())
            fail("holds " + std::to_string(data.size()) + " bytes where " + std::to_string(out_.size()) +
                 " are expected");
        std::copy(data.begin(), data.end(), out_.begin());
    }

    void need(std::size_t end) const
    {
        if (end > page_.size())
            fail("ends inside its token table");
    }

    void define(unsigned token, std::uint8_t first, std::uint8_t second)
    {
        if (token == table_.marker)
            fail("uses its escape marker as a token");
        if (table_.isToken[token])
            fail("defines a token twice");
        if (first == table_.marker || second == table_.marker)
            fail("has a token made of its escape marker");
        table_.isToken[token] = true;
        table_.kind[token] = ByteKind::Token;
        table_.first[token] = first;
        table_.second[token] = second;
    }

    // Returns where the coded stream starts.
    std::size_t readTable(unsigned count)
    {
        need(2);
        table_.marker = page_[1];
        table_.kind[table_.marker] = ByteKind::Marker;
        std::size_t at = 2;
        if (count < kBitmapTokenCount) {
            need(at + 3 * std::size_t{count});
            for (unsigned i = 0; i < count; ++i, at += 3)
                define(page_[at], page_[at + 1], page_[at + 2]);
            return at;
        }
        need(at + kBitmapBytes);
        const auto bitmap = page_.subspan(at, kBitmapBytes);
        unsigned bits = 0;
        for (const std::uint8_t byte : bitmap)
            bits += static_cast<unsigned>(std::popcount(byte));
        if (bits != count)
            fail("lists " + std::to_string(bits) + " tokens in its bitmap but counts " + std::to_string(count));
        at += kBitmapBytes;
        need(at + 2 * std::size_t{count});
        for (unsigned token = 0; token < 256; ++token) {
            if ((bitmap[token >> 3] >> (token & 7) & 1) == 0)
                continue;
            define(token, page_[at], page_[at + 1]);
            at += 2;
        }
        return at;
    }

    // Sizes every expansion and refuses loops and nesting the device could not follow.
    void checkNesting()
    {
        enum : std::uint8_t { kUnseen, kOpen, kDone };
        std::array<std::uint8_t, 256> state{};
        std::array<std::uint16_t, 256> depth{};
        // Explicit stack of tokens being sized; a token is pushed at most once while open, so the
        // stack never holds more than the 255 tokens a page can have.
        std::array<std::uint8_t, 256> stack{};
        for (unsigned root = 0; root < 256; ++root) {
            if (!table_.isToken[root] || state[root] == kDone)
                continue;
            std::size_t top = 0;
            stack[top++] = static_cast<std::uint8_t>(root);
            state[root] = kOpen;
            while (top > 0) {
                const std::uint8_t token = stack[top - 1];
                bool pushed = false;
                for (const std::uint8_t part : {table_.first[token], table_.second[token]}) {
                    if (!table_.isToken[part] || state[part] == kDone)
                        continue;
                    if (state[part] == kOpen)
                        fail("has a token that expands into itself");
                    state[part] = kOpen;
                    stack[top++] = part;
                    pushed = true;
                    break;
                }
                if (pushed)
                    continue;
                unsigned length = 0;
                unsigned nesting = 0;
                for (const std::uint8_t part : {table_.first[token], table_.second[token]}) {
                    if (table_.isToken[part]) {
                        length += table_.length[part];
                        nesting = std::max<unsigned>(nesting, depth[part]);
                    } else {
                        length += 1;
                    }
                }
                if (nesting + 1 > kMaxNesting)
                    fail("nests its tokens deeper than " + std::to_string(kMaxNesting) + " levels");
                depth[token] = static_cast<std::uint16_t>(nesting + 1);
                table_.length[token] = static_cast<std::uint16_t>(std::min<unsigned>(length, kTooLong));
                state[token] = kDone;
                --top;
            }
        }
    }

    [[noreturn]] void overflow() const { fail("decodes to more than " + std::to_string(out_.size()) + " bytes"); }

    void expand(std::uint8_t token, std::uint8_t* to)
    {
        // Nesting is at most kMaxNesting, so at most kMaxNesting + 1 entries wait at once.
        std::array<std::uint8_t, kMaxNesting + 2> stack;
        std::size_t top = 0;
        stack[top++] = token;
        while (top > 0) {
            const std::uint8_t value = stack[--top];
            if (!table_.isToken[value]) {
                *to++ = value;
            } else if (firstUse_[value] >= 0) {
                const auto length = table_.length[value];
                std::memcpy(to, out_.data() + firstUse_[value], length);
                to += length;
            } else {
                stack[top++] = table_.second[value];
                stack[top++] = table_.first[value];
            }
        }
    }

    // Copies an earlier expansion, which ends before `to`. Most are short: with room behind them they
    // go as one 16-byte block through a register (the bytes past `length` are written over by what
    // follows), rather than through a call sized at run time.
    static void copyEarlier(const std::uint8_t* from, std::uint8_t* to, std::size_t length, std::size_t room)
    {
        constexpr std::size_t kBlock = 16;
        if (length <= kBlock && room >= kBlock) {
            std::array<std::uint8_t, kBlock> block;
            std::memcpy(block.data(), from, kBlock);
            std::memcpy(to, block.data(), kBlock);
        } else {
            std::memcpy(to, from, length);
        }
    }

    void decodeStream(std::size_t at)
    {
        firstUse_.fill(-1);
        const std::uint8_t* in = page_.data() + at;
        const std::uint8_t* const end = page_.data() + page_.size();
        std::uint8_t* const out = out_.data();
        const std::size_t target = out_.size();
        std::size_t produced = 0;
        while (in != end) {
            const std::uint8_t byte = *in++;
            const ByteKind kind = table_.kind[byte];
            if (kind == ByteKind::Plain) {
                if (produced == target)
                    overflow();
                out[produced++] = byte;
            } else if (kind == ByteKind::Token) {
                const std::size_t length = table_.length[byte];
                if (length > target - produced)
                    overflow();
                if (firstUse_[byte] >= 0) {
                    copyEarlier(out + firstUse_[byte], out + produced, length, target - produced);
                } else {
                    expand(byte, out + produced);
                    firstUse_[byte] = static_cast<int>(produced);
                }
                produced += length;
            } else {
                if (in == end)
                    fail("ends with its escape marker");
                if (produced == target)
                    overflow();
                out[produced++] = *in++;
            }
        }
        if (produced != target)
            fail("decodes to " + std::to_string(produced) + " bytes where " + std::to_string(target) + " are expected");
    }

    std::span<const std::uint8_t> page_;
    std::span<std::uint8_t> out_;
    PageName name_;
    TokenTable table_;
    std::array<int, 256> firstUse_{}; // where a token's expansion was first written, or -1
};

} // namespace

std::vector<std::uint8_t> bytePairDecodePage(std::span<const std::uint8_t> page, std::size_t expectedSize)
{
    if (expectedSize > kPageSize)
        throw std::invalid_argument("a bytepair page decodes to at most 4096 bytes");
    std::vector<std::uint8_t> out(expectedSize);
    PageDecoder(page, out, PageName{}).run();
    return out;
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

    // The output grows a few pages at a time, each step zeroed by the vector and then written by
    // the pages while it is still in the cache; reserving first keeps it in one place.
    const std::size_t start = out.size();
    out.reserve(start + expectedSize);
    std::size_t at = tableEnd;
    for (std::size_t k = 0; k < pageCount; ++k) {
        const std::size_t outAt = k * kPageSize;
        if (k % kPagesPerStep == 0)
            out.resize(start + std::min(expectedSize, outAt + kPagesPerStep * kPageSize));
        const std::size_t size = readU16(input, kBlockHeaderSize + 2 * k);
        const std::size_t outSize = std::min(kPageSize, expectedSize - outAt);
        PageDecoder(input.subspan(at, size), std::span(out).subspan(start + outAt, outSize), PageName{k, pageCount})
            .run();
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
