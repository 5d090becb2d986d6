#pragma once
// Table-driven decoding of a canonical Huffman code read most-significant bit first.
//
// Codes of up to TableBits bits are found with one look-up of the next TableBits bits. The rare
// longer codes (the format allows 27 bits) are found by comparing the next L bits with the end of
// the range of L-bit codes, L = TableBits+1, …: canonical codes of one length are consecutive, so
// no tree is walked and no large table is built for a hostile set of lengths.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "e32/deflate/bit_reader.h"
#include "e32/deflate/corrupt.h"
#include "e32/deflate/symbols.h"

namespace e32::deflate {

template <unsigned TableBits>
class HuffmanDecoder {
public:
    // `lengths` must be a valid set (isValidCodeLengthSet); at most 512 symbols.
    explicit HuffmanDecoder(std::span<const std::uint8_t> lengths) { build(lengths); }

    bool empty() const { return symbolCount_ == 0; }

    // Reads one symbol; the reader must have been refilled since the last 27 bits were consumed.
    unsigned decode(BitReader& reader) const
    {
        std::uint32_t entry = table_[reader.peek(TableBits)];
        if ((entry >> kLengthShift) == 0) [[unlikely]]
            entry = decodeLong(reader.window());
        reader.consume(entry >> kLengthShift);
        return entry & kSymbolMask;
    }

private:
    static constexpr unsigned kLengthShift = 9;
    static constexpr std::uint16_t kSymbolMask = (1u << kLengthShift) - 1;

    void build(std::span<const std::uint8_t> lengths)
    {
        std::array<std::uint32_t, kMaxCodeLength + 2> count{};
        for (const std::uint8_t length : lengths)
            if (length != 0) {
                ++count[length];
                ++symbolCount_;
                if (length > maxLength_)
                    maxLength_ = length;
            }
        if (symbolCount_ == 0)
            return;
        if (symbolCount_ == 1) {
            // A lone symbol has the 1-bit code 0, and the bit 1 is taken for it as well.
            for (std::size_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] != 0)
                    table_.fill(static_cast<std::uint16_t>(s | (1u << kLengthShift)));
            return;
        }

        // first_[L]: the first L-bit code; offset_[L]: where the L-bit symbols start in sorted_.
        std::uint32_t code = 0;
        std::uint32_t offset = 0;
        for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
            first_[length] = code;
            offset_[length] = offset;
            limit_[length] = code + count[length];
            offset += count[length];
            code = (code + count[length]) << 1;
        }
        sorted_.resize(offset);
        std::array<std::uint32_t, kMaxCodeLength + 1> next = offset_;
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] != 0)
                sorted_[next[lengths[s]]++] = static_cast<std::uint16_t>(s);

        for (unsigned length = 1; length <= TableBits && length <= maxLength_; ++length)
            for (std::uint32_t i = 0; i < count[length]; ++i) {
                const std::uint32_t c = first_[length] + i;
                const auto entry = static_cast<std::uint16_t>(sorted_[offset_[length] + i] | (length << kLengthShift));
                const unsigned spread = TableBits - length;
                for (std::uint32_t j = c << spread, end = (c + 1) << spread; j < end; ++j)
                    table_[j] = entry;
            }
    }

    // A code longer than the table's, found in `window` (the next bits, first at the top): its
    // symbol, with its length above kLengthShift like a table entry. Takes the bits rather than
    // the reader, so the reader's fields can stay in registers in the decoding loops.
    std::uint32_t decodeLong(std::uint64_t window) const
    {
        for (unsigned length = TableBits + 1; length <= maxLength_; ++length) {
            const auto value = static_cast<std::uint32_t>(window >> (64 - length));
            if (value < limit_[length])
                return sorted_[offset_[length] + (value - first_[length])] | length << kLengthShift;
        }
        throwCorrupt("it uses a Huffman code that stands for no symbol");
    }

    std::array<std::uint16_t, std::size_t{1} << TableBits> table_{}; // 0 = longer code or none
    std::array<std::uint32_t, kMaxCodeLength + 1> first_{};
    std::array<std::uint32_t, kMaxCodeLength + 1> limit_{};
    std::array<std::uint32_t, kMaxCodeLength + 1> offset_{};
    std::vector<std::uint16_t> sorted_;
    unsigned symbolCount_ = 0;
    unsigned maxLength_ = 0;
};

} // namespace e32::deflate
