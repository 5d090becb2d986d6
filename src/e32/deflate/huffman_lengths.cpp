#include "e32/deflate/huffman_lengths.h"

#include <algorithm>

#include "e32/deflate/symbols.h"

namespace e32::deflate {
namespace {

struct Entry {
    std::uint64_t count;
    int node;
};

// Keeps the list in decreasing order; a new entry goes after every entry with a count at least
// as large as its own. The two smallest are always at the back.
void insertAfterNotSmaller(std::vector<Entry>& list, Entry entry) {
    const auto at = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.count < entry.count; });
    list.insert(at, entry);
}

std::vector<std::uint8_t> buildOnce(std::span<const std::uint32_t> frequencies) {
    const std::size_t symbols = frequencies.size();
    std::vector<std::uint8_t> lengths(symbols, 0);
    std::vector<Entry> list;
    list.reserve(symbols);
    for (std::size_t s = 0; s < symbols; ++s)
        if (frequencies[s] != 0)
            insertAfterNotSmaller(list, {frequencies[s], static_cast<int>(s)});
    if (list.empty())
        return lengths;
    if (list.size() == 1) {
        lengths[static_cast<std::size_t>(list.front().node)] = 1;
        return lengths;
    }

    // Nodes 0…symbols-1 are the leaves, later ones the merged nodes, each created after its
    // children.
    std::vector<int> parent(symbols, -1);
    while (list.size() > 1) {
        const Entry x = list.back();
        list.pop_back();
        const Entry y = list.back();
        list.pop_back();
        const int node = static_cast<int>(parent.size());
        parent.push_back(-1);
        parent[static_cast<std::size_t>(x.node)] = node;
        parent[static_cast<std::size_t>(y.node)] = node;
        insertAfterNotSmaller(list, {x.count + y.count, node});
    }
    std::vector<unsigned> depth(parent.size(), 0);
    for (std::size_t n = parent.size(); n-- > 0;)
        if (parent[n] >= 0)
            depth[n] = depth[static_cast<std::size_t>(parent[n])] + 1;
    for (std::size_t s = 0; s < symbols; ++s)
        if (frequencies[s] != 0)
            lengths[s] = static_cast<std::uint8_t>(std::min(depth[s], 255u));
    return lengths;
}

} // namespace

std::vector<std::uint8_t> huffmanCodeLengths(std::span<const std::uint32_t> frequencies) {
    std::vector<std::uint32_t> flattened(frequencies.begin(), frequencies.end());
    for (;;) {
        std::vector<std::uint8_t> lengths = buildOnce(flattened);
        if (lengths.empty() || *std::max_element(lengths.begin(), lengths.end()) <= kMaxCodeLength)
            return lengths;
        for (std::uint32_t& f : flattened)
            f = f == 0 ? 0 : f / 2 + (f & 1);
    }
}

} // namespace e32::deflate
