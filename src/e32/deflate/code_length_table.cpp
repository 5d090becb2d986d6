/*
 * Writes and reads the 329-entry code-length table. Both sides start from the same move-to-front
 * list 0…27 and change it in the same order, so each written symbol must match one read step
 * exactly. Values are sent as list positions and repeats of the front value as bijective base-2
 * runs, all through one fixed meta Huffman code.
 */
#include "e32/deflate/code_length_table.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "e32/deflate/canonical_code.h"
#include "e32/deflate/huffman_decoder.h"

namespace e32::deflate {
namespace {

constexpr int kMetaSymbols = 29;
// These fixed lengths give the writer and the reader the same canonical meta codes.
constexpr std::array<std::uint8_t, kMetaSymbols> kMetaLengths = {2, 3, 2, 3,  4,  4,  5,  6,  6,  6,  7,  7,  7,  7, 8,
                                                                 8, 8, 9, 10, 11, 12, 14, 15, 15, 15, 15, 15, 16, 16};
constexpr unsigned kMetaTableBits = 10;

using MoveToFrontList = std::array<std::uint8_t, kMaxCodeLength + 1>;

MoveToFrontList initialList()
{
    MoveToFrontList list{};
    std::iota(list.begin(), list.end(), std::uint8_t{0});
    return list;
}

void moveToFront(MoveToFrontList& list, std::size_t position)
{
    const std::uint8_t value = list[position];
    // Shifts entries 0 to position-1 up by one place, so the list stays a permutation of 0…27.
    std::copy_backward(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(position),
                       list.begin() + static_cast<std::ptrdiff_t>(position) + 1);
    list[0] = value;
}

class MetaWriter {
public:
    explicit MetaWriter(BitWriter& writer) : writer_(writer), codes_(canonicalCodes(kMetaLengths)) {}

    void symbol(unsigned s) { writer_.put(codes_[s], kMetaLengths[s]); }

    void run(unsigned r)
    {
        if (r == 0)
            return;
        // The recursion sends the higher digits first. For r = 5: run(2) sends symbol 1 (digit 2),
        // then 5 is odd, so symbol 0 (digit 1) follows.
        run((r - 1) >> 1);
        symbol((r & 1) ? 0 : 1);
    }

private:
    BitWriter& writer_;
    std::vector<std::uint32_t> codes_;
};

} // namespace

void writeCodeLengths(BitWriter& writer, const CodeLengths& lengths)
{
    MetaWriter meta(writer);
    MoveToFrontList list = initialList();
    unsigned run = 0;
    for (const std::uint8_t value : lengths) {
        // The list starts with 0 at the front, so leading zero lengths already form a run.
        if (value == list[0]) {
            ++run;
            continue;
        }
        meta.run(run);
        run = 0;
        const auto position = static_cast<std::size_t>(std::find(list.begin(), list.end(), value) - list.begin());
        // The front value is always sent as a run, so positions here are 1 to 27 and map to meta
        // symbols 2 to 28.
        meta.symbol(static_cast<unsigned>(position) + 1);
        moveToFront(list, position);
    }
    // The trailing run is sent as well; the reader fills everything left with the front value.
    meta.run(run);
}

CodeLengths readCodeLengths(BitReader& reader)
{
    static const HuffmanDecoder<kMetaTableBits> metaDecoder(kMetaLengths);
    CodeLengths lengths{};
    MoveToFrontList list = initialList();
    std::size_t filled = 0;
    std::size_t run = 0;
    while (filled + run < lengths.size()) {
        reader.refill();
        const unsigned s = metaDecoder.decode(reader);
        if (s < 2) {
            // Undoes MetaWriter::run: symbols 1 then 0 give run = 0·2+1+1 = 2, then 2·2+0+1 = 5.
            run = 2 * run + s + 1;
            continue;
        }
        // The loop condition leaves room for the run and the value that ends it.
        std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(filled), run, list[0]);
        filled += run;
        run = 0;
        // Meta symbol s stands for list position s-1.
        moveToFront(list, s - 1);
        lengths[filled++] = list[0];
    }
    // Fills the last run up to the end of the table; any count beyond the 329th entry is dropped.
    std::fill(lengths.begin() + static_cast<std::ptrdiff_t>(filled), lengths.end(), list[0]);
    return lengths;
}

} // namespace e32::deflate
