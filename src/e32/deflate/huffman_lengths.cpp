#include "e32/deflate/huffman_lengths.h"

#include <algorithm>

#include "e32/deflate/symbols.h"

namespace e32::deflate {
namespace {

struct Entry {
    std::uint64_t count;
    std::uint32_t node;
};

std::vector<std::uint8_t> buildOnce(std::span<const std::uint32_t> frequencies)
{
    const std::size_t symbols = frequencies.size();
    std::vector<std::uint8_t> lengths(symbols, 0);

    // The tools' list: decreasing count, and a new entry goes after every entry whose count is at
    // least its own. The two smallest, at the back, are merged first.
    std::vector<Entry> list;
    list.reserve(symbols);
    const auto insert = [&](Entry entry) {
        const auto at =
            std::partition_point(list.begin(), list.end(), [&](const Entry& e) { return e.count >= entry.count; });
        list.insert(at, entry);
    };
    for (std::size_t s = 0; s < symbols; ++s)
        if (frequencies[s] != 0)
            insert({frequencies[s], static_cast<std::uint32_t>(s)});
    if (list.empty())
        return lengths;
    if (list.size() == 1) {
        lengths[list.front().node] = 1;
        return lengths;
    }

    // Nodes 0…symbols-1 are the leaves, later ones the merged nodes, each numbered after its
    // children.
    std::vector<std::uint32_t> parent(symbols, 0);
    while (list.size() > 1) {
        const Entry x = list.back();
        list.pop_back();
        const Entry y = list.back();
        list.pop_back();
        const auto node = static_cast<std::uint32_t>(parent.size());
        parent.push_back(0);
        parent[x.node] = node;
        parent[y.node] = node;
        insert({x.count + y.count, node});
    }
    std::vector<unsigned> depth(parent.size(), 0);
    for (std::size_t n = parent.size() - 1; n-- > 0;)
        depth[n] = depth[parent[n]] + 1;
    for (std::size_t s = 0; s < symbols; ++s)
        if (frequencies[s] != 0)
            lengths[s] = static_cast<std::uint8_t>(std::min(depth[s], 255u));
    return lengths;
}

} // namespace

std::vector<std::uint8_t> huffmanCodeLengths(std::span<const std::uint32_t> frequencies)
{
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
