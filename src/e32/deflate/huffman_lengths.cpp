#include "e32/deflate/huffman_lengths.h"

#include <algorithm>

#include "e32/deflate/symbols.h"

namespace e32::deflate {
namespace {

// An entry of the tools' list: kept in decreasing count, a new entry goes after every entry with
// a count at least as large as its own, and the two merged are taken from the back. So the entry
// taken is the one with the smallest count and, among equal counts, the one inserted last: a
// heap ordered by (count, insertion order reversed) takes the same entries in the same order.
struct Entry {
    std::uint64_t count;
    std::uint32_t serial; // insertion order
    std::uint32_t node;
};

struct TakenLater {
    bool operator()(const Entry& a, const Entry& b) const {
        return a.count != b.count ? a.count > b.count : a.serial < b.serial;
    }
};

std::vector<std::uint8_t> buildOnce(std::span<const std::uint32_t> frequencies) {
    const std::size_t symbols = frequencies.size();
    std::vector<std::uint8_t> lengths(symbols, 0);
    std::vector<Entry> heap;
    heap.reserve(symbols);
    std::uint32_t serial = 0;
    for (std::size_t s = 0; s < symbols; ++s)
        if (frequencies[s] != 0)
            heap.push_back({frequencies[s], serial++, static_cast<std::uint32_t>(s)});
    if (heap.empty())
        return lengths;
    if (heap.size() == 1) {
        lengths[heap.front().node] = 1;
        return lengths;
    }
    std::make_heap(heap.begin(), heap.end(), TakenLater{});

    // Nodes 0…symbols-1 are the leaves, later ones the merged nodes, each created after its
    // children.
    std::vector<std::uint32_t> parent(symbols, 0);
    const auto take = [&] {
        std::pop_heap(heap.begin(), heap.end(), TakenLater{});
        const Entry e = heap.back();
        heap.pop_back();
        return e;
    };
    while (heap.size() > 1) {
        const Entry x = take();
        const Entry y = take();
        const auto node = static_cast<std::uint32_t>(parent.size());
        parent.push_back(0);
        parent[x.node] = node;
        parent[y.node] = node;
        heap.push_back({x.count + y.count, serial++, node});
        std::push_heap(heap.begin(), heap.end(), TakenLater{});
    }
    const std::size_t root = parent.size() - 1;
    std::vector<unsigned> depth(parent.size(), 0);
    for (std::size_t n = root; n-- > 0;)
        depth[n] = depth[parent[n]] + 1;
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
