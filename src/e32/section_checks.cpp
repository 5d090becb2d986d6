/*
 * Checks the sections that the header places inside the uncompressed body (data, imports, code
 * relocations, data relocations) and returns warnings for problems that do not make the image
 * invalid. checkSections wraps the header and body in a BodyView, which maps file offsets to body
 * indices by subtracting the code offset and bounds-checks them. Each section checker ends the
 * check with fail on a hard error, and the steps after each fail rely on it not returning. Each
 * checker returns the section's extent, collected in a fixed order for the overlap warnings. The
 * export directory is then checked for warnings only.
 */
#include "e32/section_checks.h"

#include "e32/byte_io.h"
#include "e32/error.h"
#include "e32/text_format.h"
#include "e32/validation.h"

#include <algorithm>

namespace e32 {
namespace {

// Sizes of the sections whose own headers give them.
struct SectionExtent {
    // Used in the warnings.
    const char* name;
    std::uint64_t start; // file offset in the uncompressed image
    // One past the section's last byte.
    std::uint64_t end;
};

class BodyView {
public:
    BodyView(const ImageHeader& h, std::span<const std::uint8_t> body) : codeOffset_(h.codeOffset), body_(body) {}

    // The bytes at [fileOffset, fileOffset + length) of the uncompressed image, or an empty
    // optional-like failure when they are not all inside the body.
    bool contains(std::uint64_t fileOffset, std::uint64_t length) const
    {
        // Written so that fileOffset + length is never formed and cannot overflow. Example: code
        // offset 0x100 and a body of 0x200 bytes accept offset 0x2F8 with length 8 (index 0x1F8, 8
        // bytes left) but not length 9.
        return fileOffset >= codeOffset_ && fileOffset - codeOffset_ <= body_.size() &&
               length <= body_.size() - (fileOffset - codeOffset_);
    }
    std::span<const std::uint8_t> bytes(std::uint64_t fileOffset, std::uint64_t length) const
    {
        // Callers test contains first; bytes itself does no bounds check.
        return body_.subspan(static_cast<std::size_t>(fileOffset - codeOffset_), static_cast<std::size_t>(length));
    }

private:
    std::uint64_t codeOffset_;
    std::span<const std::uint8_t> body_;
};

// A relocation section lies inside the body, its size is a multiple of 4, its blocks are for
// 4 KiB-aligned pages and relocate known entry types at aligned offsets inside the part they
// apply to, and it holds as many relocations as it declares. Returns its extent.
SectionExtent checkRelocations(const char* name, std::uint32_t offset, std::uint64_t relocatedSize, bool arm,
                               const BodyView& view)
{
    // Every message starts with the section's name and its file offset.
    const std::string what = std::string("The ") + name + " (at " + hex(offset) + ")";
    if (!view.contains(offset, 8))
        fail(what + " starts past the end of the image.");
    const auto sectionHeader = view.bytes(offset, 8);
    const std::uint32_t size = readU32(sectionHeader, 0);
    const std::uint32_t declaredCount = readU32(sectionHeader, 4);
    if (size % 4 != 0)
        fail(what + " has a size (" + std::to_string(size) + ") that is not a multiple of 4.");
    // The declared size excludes the 8-byte section header.
    if (!view.contains(offset, 8 + std::uint64_t{size}))
        fail(what + " runs past the end of the image.");
    const auto blocks = view.bytes(std::uint64_t{offset} + 8, size);

    std::uint64_t count = 0;
    std::size_t pos = 0;
    while (pos < blocks.size()) {
        if (blocks.size() - pos < 8)
            fail(what + " ends inside a block header.");
        const std::uint32_t page = readU32(blocks, pos);
        const std::uint32_t blockSize = readU32(blocks, pos + 4);
        // Every block is for a page offset that is a multiple of 4096.
        if (page % 4096 != 0)
            fail(what + " has a block for page offset " + hex(page) + ", which is not a multiple of 4096.");
        // A block at least as large as its header, a multiple of 4 and inside what remains keeps
        // every 2-byte entry read below inside the section.
        if (blockSize < 8 || blockSize % 4 != 0 || blockSize > blocks.size() - pos)
            fail(what + " has a block of invalid size (" + std::to_string(blockSize) + ").");
        for (std::size_t at = pos + 8; at < pos + blockSize; at += 2) {
            const std::uint16_t entry = readU16(blocks, at);
            // Padding entries are not counted toward the declared number.
            if (entry == 0)
                continue; // padding
            const unsigned type = entry >> 12;
            if (type < 1 || type > 3)
                fail(what + " has an entry of unknown type " + std::to_string(type) + ".");
            // The relocated word lies at the page plus the entry's low 12 bits and is 4 bytes
            // long. Example: with 0x1000 bytes to relocate and page 0, entry 0x3FFC (offset 0xFFC)
            // passes and entry 0x3FFE fails.
            const std::uint64_t target = std::uint64_t{page} + (entry & 0x0FFFu);
            if (target + 4 > relocatedSize)
                fail(what + " relocates offset " + hex(target) + ", outside the section it applies to (" +
                     std::to_string(relocatedSize) + " bytes).");
            // Alignment is demanded only for ARM CPUs.
            if (arm && target % 4 != 0)
                fail(what + " relocates offset " + hex(target) + ", which is not 4-byte aligned.");
            ++count;
        }
        pos += blockSize;
    }
    // The number of non-padding entries must match the declared count exactly.
    if (count != declaredCount)
        fail(what + " declares " + std::to_string(declaredCount) + " relocations but holds " + std::to_string(count) +
             ".");
    return {name, offset, std::uint64_t{offset} + 8 + size};
}

// The import section holds one block per imported DLL, each naming a DLL inside the section and
// importing into the code; the import address table fits the code. Returns its extent.
SectionExtent checkImports(const ImageHeader& h, const BodyView& view)
{
    const std::string what = "The import section (at " + hex(h.importOffset) + ")";
    if (!view.contains(h.importOffset, 4))
        fail(what + " starts past the end of the image.");
    // The size word counts itself, so a size below 4 cannot be a section.
    const std::uint32_t size = readU32(view.bytes(h.importOffset, 4), 0);
    if (size < 4 || !view.contains(h.importOffset, size))
        fail(what + " has a size (" + std::to_string(size) + ") that does not fit the image.");
    const auto section = view.bytes(h.importOffset, size);

    // A name is terminated inside the section exactly when a NUL byte lies at or after its start.
    const auto lastNul = std::find(section.rbegin(), section.rend(), std::uint8_t{0});
    // nameLimit is one past the last NUL byte, so any name offset below it has a terminator at or
    // after it. Example: a last NUL at index 0x40 gives 0x41; with no NUL at all every block
    // fails.
    const std::size_t nameLimit = lastNul == section.rend() ? 0 : static_cast<std::size_t>(section.rend() - lastNul);

    const auto format = static_cast<ImportFormat>(h.importFormat());
    const std::uint64_t codeSize = static_cast<std::uint64_t>(h.codeSize);
    std::uint64_t totalImports = 0;
    std::size_t pos = 4;
    for (std::int32_t block = 0; block < h.dllRefTableCount; ++block) {
        const std::string blockName = what + ", block " + std::to_string(block + 1) + ",";
        // pos never passes the section's end: it grows only after checks like this one.
        if (section.size() - pos < 8)
            fail(what + " is too short for its " + std::to_string(h.dllRefTableCount) + " import blocks.");
        const std::uint32_t nameOffset = readU32(section, pos);
        const std::int32_t importCount = readI32(section, pos + 4);
        pos += 8;
        if (nameOffset >= nameLimit)
            fail(blockName + " names a DLL whose name does not lie inside the section.");
        // The bound of 2^29 keeps 4 × importCount below 2^31.
        if (importCount < 0 || importCount >= (1 << 29))
            fail(blockName + " has an invalid number of imports (" + std::to_string(importCount) + ").");
        totalImports += static_cast<std::uint64_t>(importCount);
        // PE2 blocks carry no list; their imports are counted only for the address table check
        // below.
        if (format == ImportFormat::Pe2)
            continue;
        const std::uint64_t listBytes = 4 * static_cast<std::uint64_t>(importCount);
        if (listBytes > section.size() - pos)
            fail(blockName + " lists more imports than the section holds.");
        if (format == ImportFormat::ElfDerived) {
            // An ELF-style list holds code offsets, each of which must be 4-byte aligned with its
            // whole word inside the code.
            for (std::size_t at = pos; at < pos + listBytes; at += 4) {
                const std::uint32_t target = readU32(section, at);
                if (std::uint64_t{target} + 4 > codeSize || target % 4 != 0)
                    fail(blockName + " imports into code offset " + hex(target) +
                         ", which is not a 4-byte aligned place inside the code.");
            }
        }
        pos += static_cast<std::size_t>(listBytes);
    }
    // PE and PE2 imports use an address table of one word for each import, starting at the text
    // size. Example: text size 0x800 and 10 imports need code of at least 0x828 bytes.
    if (format != ImportFormat::ElfDerived) {
        if (h.textSize % 4 != 0)
            fail("The text size (" + std::to_string(h.textSize) + ") is not a multiple of 4.");
        if (static_cast<std::uint64_t>(h.textSize) + 4 * totalImports > codeSize)
            fail("The import address table (" + std::to_string(totalImports) + " entries) does not fit the code.");
    }
    // The extent covers the whole declared size, the size word included.
    return {"import section", h.importOffset, std::uint64_t{h.importOffset} + size};
}

// Sections should follow one another without overlapping; otherwise only a warning.
void warnOfSectionOrder(const std::vector<SectionExtent>& sections, std::vector<std::string>& warnings)
{
    // Each extent is compared only with the one pushed before it, in the order data, imports, code
    // relocations, data relocations; absent sections are left out, so the present ones become
    // neighbours.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const SectionExtent& before = sections[i - 1];
        const SectionExtent& after = sections[i];
        if (after.start < before.end)
            warnings.push_back(std::string("The ") + after.name + " (at " + hex(after.start) + ") overlaps the " +
                               before.name + " or comes before it.");
    }
}

// Export entries should point at code or data, and absent ones hold the entry point address;
// otherwise only a warning.
void warnOfExportEntries(const ImageHeader& h, const BodyView& view, std::vector<std::string>& warnings)
{
    if (h.exportDirCount <= 0)
        return;
    const auto count = static_cast<std::size_t>(h.exportDirCount);
    const auto directory = view.bytes(h.exportDirOffset, 4 * std::uint64_t{count});
    const std::vector<bool> present = presentExports(h);
    // Entries are link addresses, so the ranges are built from the code and data bases; the data
    // range also covers the BSS.
    const std::uint64_t codeStart = h.codeBase;
    const std::uint64_t codeEnd = codeStart + static_cast<std::uint64_t>(h.codeSize);
    const std::uint64_t dataStart = h.dataBase;
    const std::uint64_t dataEnd =
        dataStart + static_cast<std::uint64_t>(h.dataSize) + static_cast<std::uint64_t>(h.bssSize);
    // The sum is worked out in 32 bits, as the entries themselves are.
    const std::uint32_t absentValue = h.codeBase + h.entryPoint;
    std::size_t strayEntries = 0;
    std::size_t wrongAbsent = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t entry = readU32(directory, 4 * i);
        if (!present[i]) {
            // Only the numbers of mismatches go into the warnings, not which ordinals they are.
            wrongAbsent += entry != absentValue;
            continue;
        }
        const bool inCode = entry >= codeStart && entry < codeEnd;
        const bool inData = entry >= dataStart && entry < dataEnd;
        strayEntries += !inCode && !inData;
    }
    if (strayEntries > 0)
        warnings.push_back(std::to_string(strayEntries) +
                           " export entries point neither into the code nor into the data.");
    if (wrongAbsent > 0)
        warnings.push_back(std::to_string(wrongAbsent) +
                           " exports marked absent do not hold the entry point address as absent exports should.");
}

} // namespace

std::vector<std::string> checkSections(const ImageHeader& h, std::span<const std::uint8_t> body)
{
    const BodyView view(h, body);
    // Decides whether checkRelocations demands 4-byte alignment.
    const bool arm = cpu::isArm(h.cpuIdentifier);
    std::vector<SectionExtent> sections;
    // The data section's extent comes straight from the header, without checks of its own.
    if (h.dataOffset != 0)
        sections.push_back(
            {"data section", h.dataOffset, std::uint64_t{h.dataOffset} + static_cast<std::uint64_t>(h.dataSize)});
    if (h.importOffset != 0)
        sections.push_back(checkImports(h, view));
    if (h.codeRelocOffset != 0)
        sections.push_back(checkRelocations("code relocation section", h.codeRelocOffset,
                                            static_cast<std::uint64_t>(h.codeSize), arm, view));
    if (h.dataRelocOffset != 0)
        sections.push_back(checkRelocations("data relocation section", h.dataRelocOffset,
                                            static_cast<std::uint64_t>(h.dataSize), arm, view));
    std::vector<std::string> warnings;
    warnOfSectionOrder(sections, warnings);
    // Hard errors leave through fail; only these softer problems come back to the caller.
    warnOfExportEntries(h, view, warnings);
    return warnings;
}

} // namespace e32
