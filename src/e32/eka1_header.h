#pragma once
// Pre-Symbian-9 (EKA1) images, header formats original (0) and J (1): telling them apart from
// Symbian 9 ones and reading their 0x7C-byte header.
#include "e32/header.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace e32 {

enum class Eka1Format { Original, J };

// The format of an EKA1 image, or nothing when the file is not one. A file is taken for one when
// it holds at least the 0x7C-byte header with the "EPOC" signature, its flags give format 0 or 1
// (a zero format nibble with the old J flag 0x08 is J), 0x14 holds a known CPU (x86, ARM or
// M*Core) and iCodeOffset is 0x7C. A V header has its CRC at 0x14, which fails the CPU test.
std::optional<Eka1Format> eka1HeaderFormat(std::span<const std::uint8_t> file);

// "original" or "J".
std::string eka1FormatName(Eka1Format format);

struct Eka1Header {
    Eka1Format format = Eka1Format::J;
    std::uint32_t cpu = 0;          // 0x14
    std::uint32_t codeChecksum = 0; // 0x18
    std::uint32_t dataChecksum = 0; // 0x1C of the original format; J keeps iCompressionType there
    std::uint32_t priority = 0;     // 0x78, a whole u32
    // The fields a V header holds at the same offsets, in the V model, so that the section checks,
    // the header changes and the report serve both generations: codeOffset is 0x7C,
    // compressionType is 0 for the original format, uncompressedSize is the body's length,
    // processPriority and cpuIdentifier are the low halves of `priority` and `cpu`. The fields an
    // EKA1 header lacks stay 0.
    ImageHeader common;

    bool isCompressed() const { return common.compressionType != 0; }
    // Where the stored body starts: after the size word when compressed.
    std::size_t storedBodyOffset() const;
};

// Reads every field of a file that eka1HeaderFormat recognised (a compressed J file must hold the
// size word at 0x7C; the caller checks that it is there). Judges nothing.
Eka1Header parseEka1Header(std::span<const std::uint8_t> file);

// iCheckSumCode: the 32-bit wrap-around sum of the little-endian words of the uncompressed code (a
// last partial word counts with zero bytes after it).
std::uint32_t eka1CodeChecksum(std::span<const std::uint8_t> code);

} // namespace e32
