/*
 * Encodes one page by slow repetition: the rarest byte value becomes the escape marker, then each
 * round gives the rarest unused value to the most frequent pair and rewrites the whole page. It
 * stops when values run out or the best pair saves no more than it costs. The result is raw (a
 * zero then the page) or the count, marker, token table and coded bytes; the tests hold the fast
 * encoder to it byte for byte.
 */
#include "reference_page_encoder.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

namespace bytepair_test {

std::vector<std::uint8_t> referenceEncodePage(std::span<const std::uint8_t> page)
{
    std::array<unsigned, 256> count{};
    for (const std::uint8_t byte : page)
        ++count[byte];
    std::array<bool, 256> used{};
    // Used values weigh 65535, so among pairs of equal count the one made of unused or rarer
    // values is preferred.
    const auto weight = [&](unsigned value) { return used[value] ? 65535u : count[value]; };
    // Picks the lowest count, with ties going to the smallest value; returns -1 once every value
    // is used.
    const auto rarestUnused = [&]() -> int {
        int best = -1;
        for (unsigned v = 0; v < 256; ++v)
            if (!used[v] && (best < 0 || count[v] < count[static_cast<unsigned>(best)]))
                best = static_cast<int>(v);
        return best;
    };

    const auto marker = static_cast<std::uint8_t>(rarestUnused());
    used[marker] = true;
    // A token must save more than this; the first pays 4 plus one per escaped marker, later ones
    // 3, and 2 once 33 tokens exist.
    int overhead = 4 + static_cast<int>(count[marker]);

    std::vector<std::uint8_t> work;
    for (const std::uint8_t byte : page) {
        work.push_back(byte);
        if (byte == marker)
            work.push_back(byte);
    }

    std::vector<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>> tokens;
    for (int round = 0; round < 256; ++round) {
        const int token = rarestUnused();
        if (token < 0)
            break;
        const int tokenCount = static_cast<int>(count[static_cast<unsigned>(token)]);

        std::unordered_map<unsigned, unsigned> pairCount;
        std::vector<unsigned> candidates;
        int previous = -1;
        // Pairs are counted skipping escape pairs, which also break runs; inside a run every other
        // overlap counts, so AAAA gives AA twice.
        for (std::size_t i = 0; i + 1 < work.size();) {
            if (work[i] == marker) {
                i += 2;
                previous = -1;
                continue;
            }
            if (work[i + 1] == marker) {
                i += 3;
                previous = -1;
                continue;
            }
            const int pair = work[i] << 8 | work[i + 1];
            if (pair == previous) {
                previous = -1;
            } else {
                // A pair becomes a candidate when its count reaches overhead + 1, the least that
                // could pass the test below.
                if (++pairCount[static_cast<unsigned>(pair)] == static_cast<unsigned>(overhead + 1))
                    candidates.push_back(static_cast<unsigned>(pair));
                previous = pair;
            }
            ++i;
        }

        int best = -1;
        unsigned bestCount = 0;
        long bestKey = 0;
        for (const unsigned pair : candidates) {
            const long key = -static_cast<long>(weight(pair >> 8) + weight(pair & 0xFF));
            // The highest count wins; on a tie the lighter pair wins, and on equal weight the
            // later candidate, since key >= bestKey replaces.
            if (best < 0 || pairCount[pair] > bestCount || (pairCount[pair] == bestCount && key >= bestKey)) {
                best = static_cast<int>(pair);
                bestCount = pairCount[pair];
                bestKey = key;
            }
        }
        // Each plain occurrence of the chosen value must be escaped, so its count comes off the
        // gain.
        if (best < 0 || static_cast<int>(bestCount) - tokenCount <= overhead)
            break;
        overhead = tokens.size() >= 32 ? 2 : 3;
        const auto t = static_cast<std::uint8_t>(token);
        const auto a = static_cast<std::uint8_t>(best >> 8);
        const auto b = static_cast<std::uint8_t>(best & 0xFF);
        tokens.emplace_back(t, a, b);
        used[t] = used[a] = used[b] = true;

        // Rewrites left to right: escapes are copied whole, plain copies of the token value are
        // escaped, and each a b becomes the token.
        std::vector<std::uint8_t> next;
        for (std::size_t i = 0; i < work.size();) {
            if (work[i] == marker) {
                next.push_back(work[i]);
                next.push_back(work[i + 1]);
                i += 2;
            } else if (work[i] == t) {
                next.push_back(marker);
                next.push_back(t);
                ++i;
            } else if (work[i] == a && i + 1 < work.size() && work[i + 1] == b) {
                next.push_back(t);
                i += 2;
            } else {
                next.push_back(work[i]);
                ++i;
            }
        }
        work = std::move(next);
    }

    std::vector<std::uint8_t> out;
    // The page goes out raw when the coded bytes outgrow it: a zero count, then the page as is.
    if (work.size() > page.size()) {
        out.assign(page.size() + 1, 0);
        std::copy(page.begin(), page.end(), out.begin() + 1);
        return out;
    }
    std::sort(tokens.begin(), tokens.end());
    out.push_back(static_cast<std::uint8_t>(tokens.size()));
    // With no tokens, only the count 0 precedes work, which equals the page when the marker never
    // occurs and is longer, hence raw, otherwise.
    if (!tokens.empty()) {
        out.push_back(marker);
        if (tokens.size() < 32) {
            for (const auto& [t, a, b] : tokens)
                out.insert(out.end(), {t, a, b});
        } else {
            std::array<std::uint8_t, 32> bitmap{};
            for (const auto& [t, a, b] : tokens)
                bitmap[t >> 3] = static_cast<std::uint8_t>(bitmap[t >> 3] | 1 << (t & 7));
            out.insert(out.end(), bitmap.begin(), bitmap.end());
            for (const auto& [t, a, b] : tokens)
                out.insert(out.end(), {a, b});
        }
    }
    out.insert(out.end(), work.begin(), work.end());
    return out;
}

} // namespace bytepair_test
