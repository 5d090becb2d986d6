#pragma once
// A small, complete and valid uncompressed image (an ARMv5 EXE with code, data, one import, code
// and data relocations and two exports) whose fields tests can change before it is written out.
#include "e32/header.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace e32::test {

struct Fixture {
    ImageHeader header;
    std::vector<std::uint8_t> body;

    // File offsets of the fixture's parts, for tests that poke at them.
    static constexpr std::uint32_t kCodeOffset = 0x9C;
    static constexpr std::uint32_t kCodeSize = 0x40;
    static constexpr std::uint32_t kDataOffset = 0xDC;
    static constexpr std::uint32_t kImportOffset = 0xE4;
    static constexpr std::uint32_t kCodeRelocOffset = 0x100;
    static constexpr std::uint32_t kDataRelocOffset = 0x114;
    static constexpr std::uint32_t kFileSize = 0x128;

    Fixture();

    // Header and body with the UID checksum and the header CRC made right for the current fields.
    std::vector<std::uint8_t> bytes() const;
    // Writes a u32 into the body at a file offset of the uncompressed image.
    void pokeU32(std::uint32_t fileOffset, std::uint32_t value);
    void pokeU16(std::uint32_t fileOffset, std::uint16_t value);
};

// Byte offsets at which two files differ (the shorter length if they differ in size too).
std::vector<std::size_t> differingOffsets(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

} // namespace e32::test
