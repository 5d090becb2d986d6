#pragma once
// Small, complete and valid V-format images made by the project's own code, so that behaviour
// tests need no real images. The model is an ARMv5 EXE or DLL with code (an import address table
// slot and two exports in it), data, one import from euser.dll, and code and data relocations;
// tests change its fields before it is written out, in any of the three forms.
#include "e32/header.h"
#include "e32/operations.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace quarnel::test {

enum class ImageKind { Exe, Dll };

struct Fixture {
    e32::ImageHeader header;
    std::vector<std::uint8_t> body; // the uncompressed body: code, data, imports, relocations

    // File offsets of the parts in the uncompressed image, for tests that poke at them.
    static constexpr std::uint32_t kCodeOffset = 0x9C;
    static constexpr std::uint32_t kCodeSize = 0x40;
    static constexpr std::uint32_t kDataOffset = 0xDC;
    static constexpr std::uint32_t kImportOffset = 0xE4;
    static constexpr std::uint32_t kCodeRelocOffset = 0x100;
    static constexpr std::uint32_t kDataRelocOffset = 0x114;
    static constexpr std::uint32_t kFileSize = 0x128;

    Fixture(ImageKind kind = ImageKind::Exe);

    // The uncompressed file, with the UID checksum and the header CRC made right for the fields.
    std::vector<std::uint8_t> bytes() const;
    // The file with its body encoded in `form` (and the compression field saying so).
    std::vector<std::uint8_t> bytes(e32::Compression form) const;

    // Writes into the body at a file offset of the uncompressed image.
    void pokeU32(std::uint32_t fileOffset, std::uint32_t value);
    void pokeU16(std::uint32_t fileOffset, std::uint16_t value);
};

// A small, valid pre-Symbian-9 (EKA1) image, uncompressed: the old 0x7C-byte header and a little
// code with an export directory and its code checksum.
enum class Eka1Kind { OriginalExe, OriginalDll, JExe, JDll };
std::vector<std::uint8_t> eka1Image(Eka1Kind kind = Eka1Kind::JExe);

// Byte offsets at which two files differ (within the shorter length if they differ in size too).
std::vector<std::size_t> differingOffsets(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// True when `after` has the size of `before` and differs from it only inside the given
// [begin, end) byte ranges.
bool changedOnlyWithin(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                       std::initializer_list<std::pair<std::size_t, std::size_t>> ranges);

} // namespace quarnel::test
