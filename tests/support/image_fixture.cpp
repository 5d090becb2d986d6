/*
 * Builds images for tests. Fixture's constructor fills a V-format header and an uncompressed body,
 * and tests may change either before calling bytes(). bytes() seals a copy by setting the UID
 * checksum and the header CRC, and can encode the body first. The body starts at file offset
 * kCodeOffset, so pokeU32 and pokeU16 turn file offsets into body indices. eka1Image writes an
 * older-format file field by field with its code checksum, and differingOffsets and
 * changedOnlyWithin compare two files byte by byte.
 */
#include "support/image_fixture.h"

#include "e32/body_codec.h"
#include "e32/byte_io.h"
#include "e32/checksums.h"
#include "e32/compression.h"
#include "e32/header_builder.h"

#include <algorithm>

namespace quarnel::test {

Fixture::Fixture(ImageKind kind)
{
    e32::ImageHeader& h = header;
    h.uid1 = kind == ImageKind::Dll ? 0x10000079 : 0x1000007A;
    h.uid2 = kind == ImageKind::Dll ? 0x1000008D : 0x100039CE;
    h.uid3 = 0xE0001234;
    h.signature = 0x434F5045;
    h.moduleVersion = 0x000A0000;
    h.toolsVersion = {2, 1, 596};
    h.timeLo = 0x12345678;
    h.timeHi = 0x00E0F000;
    h.flags = 0x1200002A | (kind == ImageKind::Dll ? e32::flags::kDll : 0);
    h.codeSize = kCodeSize;
    h.dataSize = 8;
    h.heapSizeMin = 0x1000;
    h.heapSizeMax = 0x100000;
    h.stackSize = 0x2000;
    h.bssSize = 4;
    h.entryPoint = 0;
    h.codeBase = 0x8000;
    h.dataBase = 0x400000;
    h.dllRefTableCount = 1;
    // The export directory is 0x30 bytes into the code, where the two export addresses are written
    // below.
    h.exportDirOffset = kCodeOffset + 0x30;
    h.exportDirCount = 2;
    h.textSize = kCodeSize;
    h.codeOffset = kCodeOffset;
    h.dataOffset = kDataOffset;
    h.importOffset = kImportOffset;
    h.codeRelocOffset = kCodeRelocOffset;
    h.dataRelocOffset = kDataRelocOffset;
    h.processPriority = 350;
    h.cpuIdentifier = 0x2001;
    // Everything after the header: 0x128 - 0x9C = 0x8C bytes, the same size as body.
    h.uncompressedSize = kFileSize - kCodeOffset;
    h.secureId = h.uid3;
    h.capabilities[0] = 0x0000E000;
    h.exportDescType = 0;
    h.exportDescArea = {0};

    // body covers the file from kCodeOffset to kFileSize and starts zero-filled, so any byte not
    // written below stays zero.
    body.assign(kFileSize - kCodeOffset, 0);
    for (std::uint32_t i = 0; i < kCodeSize; i += 4)
        pokeU32(kCodeOffset + i, 0xE1A00000); // ARM no-ops
    // Replaces one of the no-ops with the slot that the import block's single entry, 0x20, points
    // to.
    pokeU32(kCodeOffset + 0x20, 0x00000001);  // import fix-up: ordinal 1
    // Export addresses are codeBase plus a code offset: 0x8000 + 0x10 = 0x8010, and 0x8014 the
    // same way.
    pokeU32(kCodeOffset + 0x30, 0x8010);      // export 1
    pokeU32(kCodeOffset + 0x34, 0x8014);      // export 2
    // dataBase + 4, a pointer value at data offset 0, which is the place the data relocation
    // covers.
    pokeU32(kDataOffset, 0x400004);

    // Import section: size, one block (name at 16, one import at code offset 0x20), the name.
    pokeU32(kImportOffset, 28);
    // The section size of 28 is 16 bytes of fields plus the 10-byte name, with 2 zero bytes after
    // it. That makes 0xE4 + 28 = 0x100, where the code relocations begin.
    pokeU32(kImportOffset + 4, 16);
    pokeU32(kImportOffset + 8, 1);
    pokeU32(kImportOffset + 12, 0x20);
    const char name[] = "euser.dll";
    // sizeof name counts the terminating zero, so 10 bytes are copied. Each index subtracts
    // kCodeOffset because body starts at that file offset.
    for (std::size_t i = 0; i < sizeof name; ++i)
        body[kImportOffset + 16 + i - kCodeOffset] = static_cast<std::uint8_t>(name[i]);

    // Relocation sections of one block for page 0, with two entries each.
    const auto relocations = [this](std::uint32_t at, std::uint32_t count, std::uint16_t first, std::uint16_t second) {
        // A section holds one block. Both the section size and the block size are 12: an 8-byte
        // block header plus two 2-byte entries.
        pokeU32(at, 12);
        pokeU32(at + 4, count);
        pokeU32(at + 8, 0);
        pokeU32(at + 12, 12);
        pokeU16(at + 16, first);
        pokeU16(at + 18, second);
    };
    // Each section takes 20 bytes in all. The code section runs from 0x100 to 0x114, where the
    // data section starts, and that one ends at 0x128, which is kFileSize.
    relocations(kCodeRelocOffset, 2, 0x1030, 0x1034); // code offsets 0x30 and 0x34
    relocations(kDataRelocOffset, 1, 0x2000, 0x0000); // data offset 0, then a padding entry
}

namespace {

std::vector<std::uint8_t> sealed(e32::ImageHeader h, std::span<const std::uint8_t> body)
{
    // Works on a copy of the header, so the fixture keeps the fields the test set. The CRC is
    // computed over the built header alone, before the body is appended.
    h.uidChecksum = e32::uidChecksum(h.uid1, h.uid2, h.uid3);
    std::vector<std::uint8_t> out = e32::buildHeader(h);
    e32::updateHeaderCrc(out);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

std::vector<std::uint8_t> Fixture::bytes() const
{
    return sealed(header, body);
}

std::vector<std::uint8_t> Fixture::bytes(e32::Compression form) const
{
    e32::ImageHeader h = header;
    h.compressionType = e32::compressionTypeValue(form);
    // Caps the code length handed to encodeBody at the body's length. A test that sets codeSize to
    // 0x1000 on the 0x8C-byte body passes 0x8C.
    const std::size_t codeSize = std::min<std::size_t>(static_cast<std::uint32_t>(h.codeSize), body.size());
    return sealed(h, e32::encodeBody(body, codeSize, form));
}

void Fixture::pokeU32(std::uint32_t fileOffset, std::uint32_t value)
{
    // fileOffset must be at or after kCodeOffset and inside the body, because it is turned into a
    // body index by subtraction.
    e32::writeU32(body, fileOffset - kCodeOffset, value);
}

void Fixture::pokeU16(std::uint32_t fileOffset, std::uint16_t value)
{
    e32::writeU16(body, fileOffset - kCodeOffset, value);
}

std::vector<std::uint8_t> eka1Image(Eka1Kind kind)
{
    // The old header (offsets as the pre-Symbian-9 format has them: the CPU at 0x14, a code checksum
    // at 0x18, the priority as a whole word at 0x78, the code from 0x7C), then 32 bytes of code of
    // which the last 8 are a two-entry export directory.
    constexpr std::uint32_t kCodeSize = 32;
    // The 0x7C-byte header plus 32 bytes of code, 156 bytes in all, zero-filled.
    std::vector<std::uint8_t> file(0x7C + kCodeSize, 0);
    const bool dll = kind == Eka1Kind::OriginalDll || kind == Eka1Kind::JDll;
    const bool j = kind == Eka1Kind::JExe || kind == Eka1Kind::JDll;
    const std::uint32_t uid1 = dll ? 0x10000079 : 0x1000007A, uid2 = 0x100039CE, uid3 = 0x10005B91;
    e32::writeU32(file, 0x00, uid1);
    e32::writeU32(file, 0x04, uid2);
    e32::writeU32(file, 0x08, uid3);
    e32::writeU32(file, 0x0C, e32::uidChecksum(uid1, uid2, uid3));
    e32::writeU32(file, 0x10, 0x434F5045);
    e32::writeU32(file, 0x14, 0x2000);
    file[0x20] = 1;
    e32::writeU16(file, 0x22, 180);
    e32::writeU32(file, 0x24, 0x3A2B1C0D);
    e32::writeU32(file, 0x28, 0x00E0F6A1);
    // The J kinds also set bit 24 of this word, and the DLL kinds set bit 0.
    e32::writeU32(file, 0x2C, (j ? 0x01000002u : 0x00000002u) | (dll ? 1u : 0u));
    e32::writeU32(file, 0x30, kCodeSize);
    e32::writeU32(file, 0x38, 0x1000);
    e32::writeU32(file, 0x3C, 0x100000);
    e32::writeU32(file, 0x40, 0x2000);
    e32::writeU32(file, 0x4C, 0x10000000);
    // The export directory is at file offset 0x7C + 24, the last 8 bytes of the code, and holds 2
    // entries.
    e32::writeU32(file, 0x58, 0x7C + 24);
    e32::writeU32(file, 0x5C, 2);
    e32::writeU32(file, 0x60, 24);
    e32::writeU32(file, 0x64, 0x7C);
    e32::writeU32(file, 0x78, 350);
    for (std::uint32_t i = 0; i < 24; ++i)
        file[0x7C + i] = static_cast<std::uint8_t>(0xE1 - 7 * i);
    e32::writeU32(file, 0x7C + 24, 0x4);
    e32::writeU32(file, 0x7C + 28, 0x10);
    // The checksum is the wrapping 32-bit sum of every code word up to the end of the file. It is
    // computed last so that it covers the export directory too.
    std::uint32_t codeSum = 0;
    for (std::uint32_t at = 0x7C; at < file.size(); at += 4)
        codeSum += e32::readU32(file, at);
    e32::writeU32(file, 0x18, codeSum);
    return file;
}

std::vector<std::size_t> differingOffsets(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    std::vector<std::size_t> offsets;
    // Only the shared length is compared, so bytes past the end of the shorter input are never
    // reported.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            offsets.push_back(i);
    return offsets;
}

bool changedOnlyWithin(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                       std::initializer_list<std::pair<std::size_t, std::size_t>> ranges)
{
    // Checked first because differingOffsets would ignore bytes added or removed at the end.
    if (before.size() != after.size())
        return false;
    for (std::size_t at : differingOffsets(before, after))
        if (std::none_of(ranges.begin(), ranges.end(), [at](const auto& r) { return at >= r.first && at < r.second; }))
            return false;
    return true;
}

} // namespace quarnel::test
