#pragma once
// Reads a byte stream most-significant bit first, as the deflate method stores it.
//
// Up to 64 bits are kept left-aligned in a buffer; the top bits are the next bits of the stream.
// Past the end of the input the buffer fills with zeros but the count of real bits stops growing,
// so a decoder may peek freely and is stopped, with an error, when it consumes a bit that is not
// there. Nothing is ever read beyond the input.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace e32::deflate {

// Throws the error for a stream that ends before its end-of-stream symbol.
[[noreturn]] void throwStreamEndsEarly();

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> input) : data_(input.data()), size_(input.size()) {}

    // Makes at least 56 bits available unless the input runs out first.
    void refill()
    {
        if (size_ - pos_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data_ + pos_, 8);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            // Bits of a partly loaded byte land at the same places on every refill, so ORing
            // them in again is harmless.
            buffer_ |= word >> count_;
            const unsigned bytes = (63 - count_) >> 3;
            pos_ += bytes;
            count_ += 8 * bytes;
        } else {
            while (count_ <= 56 && pos_ < size_) {
                buffer_ |= std::uint64_t{data_[pos_++]} << (56 - count_);
                count_ += 8;
            }
        }
    }

    // Refills only when fewer than n bits are left: cheaper than refilling before every symbol.
    void refillBelow(unsigned n)
    {
        if (count_ < n)
            refill();
    }

    // The next n bits (1 ≤ n ≤ 32) without consuming them; zeros beyond the input.
    std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(buffer_ >> (64 - n)); }

    // The whole buffer, next bit first.
    std::uint64_t window() const { return buffer_; }

    void consume(unsigned n)
    {
        if (n > count_) [[unlikely]]
            throwStreamEndsEarly();
        buffer_ <<= n;
        count_ -= n;
    }

    // Reads an n-bit number (0 ≤ n ≤ 32); needs n bits already refilled.
    std::uint32_t take(unsigned n)
    {
        if (n == 0)
            return 0;
        const std::uint32_t value = peek(n);
        consume(n);
        return value;
    }

    std::size_t bitsConsumed() const { return pos_ * 8 - count_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0; // bytes fully moved into the buffer
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0; // real bits at the top of the buffer
};

} // namespace e32::deflate
