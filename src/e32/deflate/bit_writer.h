#pragma once
// Writes bits most-significant first, the mirror of BitReader.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace e32::deflate {

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Appends the low n bits of value (n ≤ 32), most significant first.
    void put(std::uint32_t value, unsigned n)
    {
        if (n == 0)
            return;
        buffer_ |= std::uint64_t{value & static_cast<std::uint32_t>((std::uint64_t{1} << n) - 1)} << (64 - count_ - n);
        count_ += n;
        if (count_ >= 32) {
            const auto word = static_cast<std::uint32_t>(buffer_ >> 32);
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                           static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
            out_.insert(out_.end(), bytes, bytes + 4);
            buffer_ <<= 32;
            count_ -= 32;
        }
    }

    // Completes the last byte with 1 bits, as the format requires, and flushes everything.
    void finishWithOnes()
    {
        const unsigned pad = (8 - count_ % 8) % 8;
        put((1u << pad) - 1, pad);
        while (count_ > 0) {
            out_.push_back(static_cast<std::uint8_t>(buffer_ >> 56));
            buffer_ <<= 8;
            count_ -= 8;
        }
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0; // pending bits, left-aligned
    unsigned count_ = 0;       // always < 32 between calls
};

} // namespace e32::deflate
