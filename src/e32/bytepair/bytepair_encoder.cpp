// Bytepair encoding, byte for byte as the Symbian tools do it.
//
// How the tools build a page
// --------------------------
// Each page (4096 bytes, the last of a part may be shorter) is encoded on its own:
//
//  1. Count how often each byte value occurs. Those counts are fixed for the whole page, except
//     that a value once "used" (the marker, a token, or a component of a pair) weighs 65535. The
//     marker M is the rarest value (the smallest value among equals); it is used from then on.
//  2. The working text W is the page with every M written twice, so M always escapes the byte
//     after it. The first token must pay for 4 bytes of header plus the escapes of M.
//  3. Round after round, at most 256 times:
//     - the token T is the rarest value still unused, occurring t times;
//     - pairs of W are counted left to right: an escape (M and the byte after it) belongs to no
//       pair, and in a run like "xxxx" only every other position counts ("xx" twice, not three
//       times); a pair becomes a candidate when its count reaches the current cost plus one;
//     - the winner has the highest count, then the lightest components (sum of their weights),
//       then the one that became a candidate last;
//     - no winner, or a gain (count - t) not above the cost, ends the page;
//     - from now on a token costs 2 bytes once 32 tokens exist before it, else 3;
//     - T, and both components, become used; in W each literal T is escaped and each
//       non-overlapping "A B", left to right, becomes T.
//  4. Tokens are stored sorted by value: as triples (T, A, B) below 32 tokens, else as a 32-byte
//     bitmap of token values followed by the (A, B) pairs. If W ended up longer than the page, the
//     page is stored raw instead: a zero count and the bytes as they are.
//
// A block is a 10-byte header (total block size, part size, page count), the u16 stored size of
// each page, and the pages.
//
// How this encoder does it quickly
// --------------------------------
// Recounting W and rebuilding it every round would cost a full pass per token. Instead W is a
// doubly linked list of units (a byte, or an escape), each byte value keeps the list of its units
// in text order, and pair counts are kept up to date as units are replaced; a replacement only
// touches its neighbours and the run of equal bytes next to it. Pairs that could ever win (count
// at least 3) sit in buckets by count, brought up to date once per round, so the best count is
// found at once. The order in which candidates would have reached their threshold is only needed
// to break full ties; it is worked out for the tied pairs alone, walking the units of the rarer
// component from the nearer end.
#include "e32/bytepair/bytepair.h"
#include "e32/bytepair/page_format.h"
#include "e32/error.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace e32 {
namespace {

using namespace bytepair;

constexpr unsigned kUsedWeight = 65535;
// The cost of a token is never below 2, so a pair needs a count of at least 3 to win.
constexpr unsigned kLowestThreshold = 3;
constexpr unsigned kMaxRounds = 256;

using Node = std::int16_t; // a unit of W; its index is its place in the page
constexpr Node kNone = -1;

inline unsigned pairOf(unsigned first, unsigned second)
{
    return first << 8 | second;
}

class PageEncoder {
public:
    PageEncoder()
        : pairCount_(65536, 0), linkedAt_(65536, 0), dirty_(65536, 0), pairPrev_(65536), pairNext_(65536),
          bucket_(kPageSize + 1, -1)
    {}

    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> page)
    {
        // The tables are shared by every page of the thread: leave them clean even if this one fails.
        struct CleanUp {
            PageEncoder& encoder;
            ~CleanUp() { encoder.tearDown(); }
        } cleanUp{*this};
        setUp(page);
        int overhead = 4 + static_cast<int>(count_[marker_]);
        while (tokens_.size() < kMaxRounds) {
            const int token = rarestUnused();
            if (token < 0)
                break;
            const int pair = bestPair(static_cast<unsigned>(overhead + 1));
            if (pair < 0)
                break;
            if (static_cast<int>(pairCount_[static_cast<unsigned>(pair)]) - static_cast<int>(count_[token]) <= overhead)
                break;
            overhead = tokens_.size() >= kBitmapTokenCount ? 2 : 3;
            const auto t = static_cast<std::uint8_t>(token);
            const auto a = static_cast<std::uint8_t>(pair >> 8);
            const auto b = static_cast<std::uint8_t>(pair & 0xFF);
            tokens_.push_back({t, a, b});
            used_[t] = used_[a] = used_[b] = true;
            escapeLiterals(t);
            if (a == b)
                replaceRuns(a, t);
            else
                replacePairs(a, b, t);
            settleCounts();
        }
        return write(page);
    }

private:
    struct Token {
        std::uint8_t value, first, second;
    };

    // ---- set-up and output

    void setUp(std::span<const std::uint8_t> page)
    {
        const auto size = page.size();
        count_.fill(0);
        for (const std::uint8_t byte : page)
            ++count_[byte];
        used_.fill(false);
        valuesChosen_ = 0;
        tokens_.clear();
        marker_ = static_cast<std::uint8_t>(rarestUnused());
        used_[marker_] = true;

        value_.assign(page.begin(), page.end());
        escaped_.resize(size);
        prev_.resize(size);
        next_.resize(size);
        prevSame_.resize(size);
        nextSame_.resize(size);
        head_.fill(kNone);
        tail_.fill(kNone);
        units_.fill(0);
        for (std::size_t i = 0; i < size; ++i) {
            const auto node = static_cast<Node>(i);
            prev_[i] = static_cast<Node>(node - 1);
            next_[i] = i + 1 < size ? static_cast<Node>(node + 1) : kNone;
            escaped_[i] = page[i] == marker_ ? 1 : 0;
            if (!escaped_[i])
                appendToValue(node, page[i]);
        }
        first_ = size > 0 ? 0 : kNone;
        length_ = size + count_[marker_];

        maxBucket_ = 0;
        for (std::size_t i = 0; i < size;) {
            if (escaped_[i]) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < size && !escaped_[end] && page[end] == page[i])
                ++end;
            if (end - i >= 2)
                addInitial(pairOf(page[i], page[i]), static_cast<unsigned>((end - i) / 2));
            if (end < size && !escaped_[end])
                addInitial(pairOf(page[end - 1], page[end]), 1);
            i = end;
        }
        for (const unsigned pair : touched_)
            if (pairCount_[pair] >= kLowestThreshold)
                link(pair, pairCount_[pair]);
        dirtyPairs_.clear();
    }

    void tearDown()
    {
        for (const unsigned pair : touched_)
            pairCount_[pair] = linkedAt_[pair] = 0;
        touched_.clear();
        for (const unsigned pair : dirtyPairs_)
            dirty_[pair] = 0;
        dirtyPairs_.clear();
        for (unsigned c = 0; c <= maxBucket_; ++c)
            bucket_[c] = -1;
    }

    std::vector<std::uint8_t> write(std::span<const std::uint8_t> page)
    {
        std::vector<std::uint8_t> out;
        if (length_ > page.size()) {
            out.reserve(page.size() + 1);
            out.push_back(0);
            out.insert(out.end(), page.begin(), page.end());
            return out;
        }
        std::sort(tokens_.begin(), tokens_.end(), [](const Token& x, const Token& y) { return x.value < y.value; });
        out.reserve(2 + kBitmapBytes + 3 * tokens_.size() + length_);
        out.push_back(static_cast<std::uint8_t>(tokens_.size()));
        if (!tokens_.empty()) {
            out.push_back(marker_);
            if (tokens_.size() < kBitmapTokenCount) {
                for (const Token& token : tokens_)
                    out.insert(out.end(), {token.value, token.first, token.second});
            } else {
                std::array<std::uint8_t, kBitmapBytes> bitmap{};
                for (const Token& token : tokens_)
                    bitmap[token.value >> 3] =
                        static_cast<std::uint8_t>(bitmap[token.value >> 3] | 1 << (token.value & 7));
                out.insert(out.end(), bitmap.begin(), bitmap.end());
                for (const Token& token : tokens_)
                    out.insert(out.end(), {token.first, token.second});
            }
        }
        for (Node node = first_; node != kNone; node = next_[node]) {
            if (escaped_[node])
                out.push_back(marker_);
            out.push_back(value_[node]);
        }
        return out;
    }

    // ---- value choice

    // The unused value with the smallest count (the smallest value among equals), or -1.
    int rarestUnused()
    {
        // Small pages need only a few values: a scan each is cheapest. Pages that go on need
        // many, so sort once; counts never change, so the order holds for the rest of the page.
        constexpr unsigned kScansBeforeSorting = 16;
        if (valuesChosen_ < kScansBeforeSorting) {
            ++valuesChosen_;
            int best = -1;
            unsigned bestCount = ~0u;
            for (unsigned v = 0; v < 256; ++v) {
                if (!used_[v] && count_[v] < bestCount) {
                    best = static_cast<int>(v);
                    bestCount = count_[v];
                }
            }
            return best;
        }
        if (valuesChosen_ == kScansBeforeSorting) {
            ++valuesChosen_;
            std::array<std::uint32_t, 256> keys;
            for (unsigned v = 0; v < 256; ++v)
                keys[v] = count_[v] << 8 | v; // by count, then by value
            std::sort(keys.begin(), keys.end());
            for (unsigned i = 0; i < 256; ++i)
                byRarity_[i] = static_cast<std::uint8_t>(keys[i]);
            rarityCursor_ = 0;
        }
        while (rarityCursor_ < 256 && used_[byRarity_[rarityCursor_]])
            ++rarityCursor_;
        return rarityCursor_ < 256 ? byRarity_[rarityCursor_] : -1;
    }

    unsigned weight(unsigned value) const { return used_[value] ? kUsedWeight : count_[value]; }

    // The winning pair among those counted at least `threshold` times, or -1.
    int bestPair(unsigned threshold)
    {
        while (maxBucket_ >= kLowestThreshold && bucket_[maxBucket_] < 0)
            --maxBucket_;
        if (maxBucket_ < threshold || maxBucket_ < kLowestThreshold)
            return -1;
        unsigned bestWeight = ~0u;
        tied_.clear();
        for (int pair = bucket_[maxBucket_]; pair >= 0; pair = pairNext_[static_cast<unsigned>(pair)]) {
            const auto p = static_cast<unsigned>(pair);
            const unsigned w = weight(p >> 8) + weight(p & 0xFF);
            if (w < bestWeight) {
                bestWeight = w;
                tied_.clear();
            }
            if (w == bestWeight)
                tied_.push_back(p);
        }
        if (tied_.size() == 1)
            return static_cast<int>(tied_[0]);
        // Full tie: the pair that reached the threshold last in the left-to-right count wins.
        int best = -1;
        int latest = -1;
        for (const unsigned pair : tied_) {
            const int at = placeOfCount(pair, threshold, maxBucket_, latest);
            if (at > latest) {
                latest = at;
                best = static_cast<int>(pair);
            }
        }
        return best;
    }

    // The unit (of its first byte) where the left-to-right count of `pair`, which is counted
    // `count` times in all, reaches `k`; -1 if that unit is known to lie at or before `floor`.
    int placeOfCount(unsigned pair, unsigned k, unsigned count, int floor) const
    {
        const auto a = static_cast<std::uint8_t>(pair >> 8);
        const auto b = static_cast<std::uint8_t>(pair & 0xFF);
        unsigned seen = 0;
        if (a != b) {
            // Every "a b" counts. Walk whichever value has fewer units, from the end nearer to
            // the wanted occurrence; from the right, stop once the units are no longer after `floor`.
            const bool viaSecond = units_[b] < units_[a];
            const auto firstUnitOf = [&](Node node) -> Node {
                const Node partner = viaSecond ? prev_[node] : next_[node];
                if (!isPlain(partner) || value_[partner] != (viaSecond ? a : b))
                    return kNone;
                return viaSecond ? partner : node;
            };
            const unsigned fromRight = count - k + 1;
            if (fromRight < k) {
                for (Node node = tail_[viaSecond ? b : a]; node != kNone; node = prevSame_[node]) {
                    if (node <= floor)
                        return -1;
                    const Node unit = firstUnitOf(node);
                    if (unit != kNone && ++seen == fromRight)
                        return unit;
                }
            } else {
                for (Node node = head_[viaSecond ? b : a]; node != kNone; node = nextSame_[node]) {
                    const Node unit = firstUnitOf(node);
                    if (unit != kNone && ++seen == k)
                        return unit;
                }
            }
            return -1; // not reached: every tied pair has reached the threshold
        }
        // In a run of a, pairs count at every other unit from its start.
        for (Node node = head_[a]; node != kNone;) {
            Node unit = node;
            while (true) {
                const Node after = next_[unit];
                if (!isPlain(after) || value_[after] != a) {
                    node = nextSame_[unit];
                    break;
                }
                if (++seen == k)
                    return unit;
                const Node third = next_[after];
                if (!isPlain(third) || value_[third] != a) {
                    node = nextSame_[after];
                    break;
                }
                unit = third;
            }
        }
        return -1;
    }

    // ---- W as a list

    bool isPlain(Node node) const { return node != kNone && !escaped_[node]; }

    void appendToValue(Node node, std::uint8_t value)
    {
        ++units_[value];
        prevSame_[node] = tail_[value];
        nextSame_[node] = kNone;
        if (tail_[value] != kNone)
            nextSame_[tail_[value]] = node;
        else
            head_[value] = node;
        tail_[value] = node;
    }

    void removeFromValue(Node node)
    {
        const std::uint8_t value = value_[node];
        --units_[value];
        const Node before = prevSame_[node];
        const Node after = nextSame_[node];
        (before != kNone ? nextSame_[before] : head_[value]) = after;
        (after != kNone ? prevSame_[after] : tail_[value]) = before;
    }

    // Drops `node` from W (it must not be the first unit).
    void unlinkUnit(Node node)
    {
        const Node before = prev_[node];
        const Node after = next_[node];
        next_[before] = after;
        if (after != kNone)
            prev_[after] = before;
    }

    // ---- pair counts

    void addInitial(unsigned pair, unsigned amount)
    {
        if (pairCount_[pair] == 0)
            touched_.push_back(pair);
        pairCount_[pair] = static_cast<std::uint16_t>(pairCount_[pair] + amount);
    }

    void link(unsigned pair, unsigned count)
    {
        const int head = bucket_[count];
        pairPrev_[pair] = -1;
        pairNext_[pair] = head;
        if (head >= 0)
            pairPrev_[static_cast<unsigned>(head)] = static_cast<int>(pair);
        bucket_[count] = static_cast<int>(pair);
        linkedAt_[pair] = static_cast<std::uint16_t>(count);
        maxBucket_ = std::max(maxBucket_, count);
    }

    void unlink(unsigned pair, unsigned count)
    {
        const int before = pairPrev_[pair];
        const int after = pairNext_[pair];
        (before >= 0 ? pairNext_[static_cast<unsigned>(before)] : bucket_[count]) = after;
        if (after >= 0)
            pairPrev_[static_cast<unsigned>(after)] = before;
        linkedAt_[pair] = 0;
    }

    // Counts change freely while W is rewritten; the buckets catch up once per round.
    void change(unsigned first, unsigned second, int delta)
    {
        const unsigned pair = pairOf(first, second);
        if (pairCount_[pair] == 0)
            touched_.push_back(pair);
        pairCount_[pair] = static_cast<std::uint16_t>(pairCount_[pair] + delta);
        if (!dirty_[pair]) {
            dirty_[pair] = 1;
            dirtyPairs_.push_back(pair);
        }
    }

    void settleCounts()
    {
        for (const unsigned pair : dirtyPairs_) {
            dirty_[pair] = 0;
            const unsigned count = pairCount_[pair];
            const unsigned wanted = count >= kLowestThreshold ? count : 0;
            const unsigned linked = linkedAt_[pair];
            if (wanted == linked)
                continue;
            if (linked != 0)
                unlink(pair, linked);
            if (wanted != 0)
                link(pair, wanted);
        }
        dirtyPairs_.clear();
    }

    // ---- rewriting W

    // Every literal `token` becomes an escape; runs of it lose their pairs with it.
    void escapeLiterals(std::uint8_t token)
    {
        for (Node node = head_[token]; node != kNone;) {
            const Node start = node;
            Node end = node;
            unsigned run = 1;
            while (isPlain(next_[end]) && value_[next_[end]] == token) {
                end = next_[end];
                ++run;
            }
            const Node before = prev_[start];
            const Node after = next_[end];
            if (isPlain(before))
                change(value_[before], token, -1);
            change(token, token, -static_cast<int>(run / 2));
            if (isPlain(after))
                change(token, value_[after], -1);
            node = nextSame_[end];
            for (Node unit = start;; unit = next_[unit]) {
                escaped_[unit] = 1;
                if (unit == end)
                    break;
            }
            length_ += run;
        }
        head_[token] = tail_[token] = kNone;
        units_[token] = 0;
    }

    // Each `first` directly followed by `second` (two different values) becomes `token`.
    void replacePairs(std::uint8_t first, std::uint8_t second, std::uint8_t token)
    {
        Node lastToken = kNone;
        unsigned lastTokenRun = 0; // length of the run of tokens ending at lastToken
        // Occurrences are found from whichever value has fewer units; both lists are in text
        // order, so the replacements still go left to right.
        const bool bySecond = units_[second] < units_[first];
        for (Node cursor = head_[bySecond ? second : first]; cursor != kNone;) {
            const Node following = nextSame_[cursor];
            const Node node = bySecond ? prev_[cursor] : cursor;
            const Node partner = bySecond ? cursor : next_[cursor];
            if (!isPlain(node) || !isPlain(partner) || value_[node] != first || value_[partner] != second) {
                cursor = following;
                continue;
            }
            const Node before = prev_[node];
            const Node after = next_[partner];
            unsigned tokenRun = 1;
            if (isPlain(before)) {
                const std::uint8_t left = value_[before];
                if (left == first) {
                    // The run of `first` ending here loses its last unit.
                    if ((runEndingAt(before) + 1) % 2 == 0)
                        change(first, first, -1);
                    change(first, token, +1);
                } else if (left == token) {
                    // Literal tokens are escaped, so this one was made in this pass: the run of
                    // tokens ending here grows by one.
                    const unsigned run = before == lastToken ? lastTokenRun : runEndingAt(before);
                    change(token, first, -1);
                    if (run % 2 == 1)
                        change(token, token, +1);
                    tokenRun = run + 1;
                } else {
                    change(left, first, -1);
                    change(left, token, +1);
                }
            }
            change(first, second, -1);
            if (isPlain(after)) {
                const std::uint8_t right = value_[after];
                if (right == second) {
                    // The run of `second` starting here loses its first unit.
                    unsigned run = 1;
                    for (Node unit = after; isPlain(unit) && value_[unit] == second; unit = next_[unit])
                        ++run;
                    if (run % 2 == 0)
                        change(second, second, -1);
                } else {
                    change(second, right, -1);
                }
                change(token, right, +1);
            }
            removeFromValue(node);
            removeFromValue(partner);
            value_[node] = token;
            appendToValue(node, token);
            unlinkUnit(partner);
            --length_;
            lastToken = node;
            lastTokenRun = tokenRun;
            cursor = following;
        }
    }

    unsigned runEndingAt(Node node) const
    {
        unsigned run = 0;
        for (Node unit = node; isPlain(unit) && value_[unit] == value_[node]; unit = prev_[unit])
            ++run;
        return run;
    }

    // Runs of `value` are paired from their start: "xxxxx" becomes token, token, x.
    void replaceRuns(std::uint8_t value, std::uint8_t token)
    {
        for (Node node = head_[value]; node != kNone;) {
            const Node start = node;
            Node end = node;
            unsigned run = 1;
            while (isPlain(next_[end]) && value_[next_[end]] == value) {
                end = next_[end];
                ++run;
            }
            node = nextSame_[end];
            if (run < 2)
                continue;
            const Node before = prev_[start];
            const Node after = next_[end];
            const unsigned made = run / 2;
            const bool odd = run % 2 == 1;
            if (isPlain(before)) {
                change(value_[before], value, -1);
                change(value_[before], token, +1);
            }
            change(value, value, -static_cast<int>(made));
            change(token, token, static_cast<int>(made / 2));
            if (odd) {
                change(token, value, +1);
            } else if (isPlain(after)) {
                change(value, value_[after], -1);
                change(token, value_[after], +1);
            }
            Node unit = start;
            for (unsigned i = 0; i < made; ++i) {
                const Node partner = next_[unit];
                const Node third = next_[partner];
                removeFromValue(unit);
                removeFromValue(partner);
                value_[unit] = token;
                appendToValue(unit, token);
                unlinkUnit(partner);
                unit = third;
            }
            length_ -= made;
        }
    }

    std::array<unsigned, 256> count_{};
    std::array<bool, 256> used_{};
    std::array<std::uint8_t, 256> byRarity_{};
    unsigned rarityCursor_ = 0;
    unsigned valuesChosen_ = 0; // calls of rarestUnused on this page, up to the sort
    std::uint8_t marker_ = 0;
    std::vector<Token> tokens_;

    // W: units in page order, linked; escaped units stand for "M value".
    std::vector<std::uint8_t> value_;
    std::vector<std::uint8_t> escaped_; // 1: the unit is "M value"
    std::vector<Node> prev_, next_;
    std::vector<Node> prevSame_, nextSame_; // the units of one plain value, in text order
    std::array<Node, 256> head_{}, tail_{};
    std::array<unsigned, 256> units_{}; // plain units of each value
    Node first_ = kNone;
    std::size_t length_ = 0; // bytes of W

    std::vector<std::uint16_t> pairCount_;
    std::vector<std::uint16_t> linkedAt_; // the bucket a pair sits in, 0 for none
    std::vector<std::uint8_t> dirty_;     // count changed this round
    std::vector<unsigned> dirtyPairs_;
    std::vector<unsigned> touched_;        // pairs whose count left 0, to clear after the page
    std::vector<int> pairPrev_, pairNext_; // bucket lists of pairs counted at least 3 times
    std::vector<int> bucket_;              // first pair of each count, or -1
    unsigned maxBucket_ = 0;
    std::vector<unsigned> tied_;
};

// The encoder's tables cover every possible pair; keeping one per thread spares setting them up
// for each block.
PageEncoder& threadEncoder()
{
    thread_local PageEncoder encoder;
    return encoder;
}

} // namespace

std::vector<std::uint8_t> bytePairEncodePage(std::span<const std::uint8_t> page)
{
    if (page.size() > kPageSize)
        throw std::invalid_argument("a bytepair page holds at most 4096 bytes");
    return threadEncoder().encode(page);
}

void bytePairEncodeBlockInto(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> part)
{
    const std::size_t pageCount = pageCountFor(part.size());
    if (pageCount > kMaxPageCount)
        throw UnsupportedError("a part of " + std::to_string(part.size()) +
                               " bytes is too large for the bytepair method (at most 65535 pages of 4096 bytes)");
    // Room for the largest possible block; pages never touched by the encoding cost no memory.
    const std::size_t start = out.size();
    out.reserve(start + kBlockHeaderSize + 2 * pageCount + pageCount * kMaxStoredPageSize);
    out.resize(start + kBlockHeaderSize + 2 * pageCount);
    PageEncoder& encoder = threadEncoder();
    for (std::size_t k = 0; k < pageCount; ++k) {
        const auto page = part.subspan(k * kPageSize, std::min(kPageSize, part.size() - k * kPageSize));
        const auto stored = encoder.encode(page);
        writeU16(std::span(out).subspan(start), kBlockHeaderSize + 2 * k, static_cast<std::uint16_t>(stored.size()));
        out.insert(out.end(), stored.begin(), stored.end());
    }
    const auto block = std::span(out).subspan(start);
    writeU32(block, 0, static_cast<std::uint32_t>(block.size()));
    writeU32(block, 4, static_cast<std::uint32_t>(part.size()));
    writeU16(block, 8, static_cast<std::uint16_t>(pageCount));
}

std::vector<std::uint8_t> bytePairEncodeBlock(std::span<const std::uint8_t> part)
{
    std::vector<std::uint8_t> block;
    bytePairEncodeBlockInto(block, part);
    return block;
}

} // namespace e32
