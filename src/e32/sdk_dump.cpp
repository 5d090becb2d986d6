// writeSdkDump: the SDK's translator's dump, reproduced from what it prints for real images
// (spacing, tabs, widths and the order of lines included), and printDump, which picks that dump or
// our own report.
#include "e32/sdk_dump.h"

#include "e32/byte_io.h"
#include "e32/error.h"
#include "e32/header_layout.h"
#include "e32/settings.h"
#include "e32/validation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e32 {
namespace {

namespace L = layout;

// Collects the text in a buffer and hands it to the stream in large pieces: a code dump of a big
// image has millions of lines.
class Printer {
public:
    // The extra 256 bytes leave room for the piece that crosses the flush threshold, so the buffer
    // rarely grows past its first allocation.
    explicit Printer(std::ostream& out) : out_(out) { buffer_.reserve(kFlushAt + 256); }
    // Whatever is still buffered reaches the stream only here, so the text is complete once the
    // Printer goes out of scope.
    ~Printer() { flush(); }
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

#if defined(__GNUC__)
    // Lets GCC and Clang check each call's arguments against its pattern; the pattern is argument
    // 2 because the implicit this is argument 1.
    __attribute__((format(printf, 2, 3)))
#endif
    void
    format(const char* pattern, ...)
    {
        // One formatted piece holds at most 511 characters; vsnprintf cuts anything longer.
        std::array<char, 512> line{};
        va_list args;
        va_start(args, pattern);
        // vsnprintf returns the length it would have written, so the min below keeps the view
        // inside the buffer; a negative or zero result adds nothing.
        const int length = std::vsnprintf(line.data(), line.size(), pattern, args);
        va_end(args);
        if (length > 0)
            text(std::string_view(line.data(), std::min(static_cast<std::size_t>(length), line.size() - 1)));
    }
    void text(std::string_view piece)
    {
        buffer_ += piece;
        // Text is handed on in pieces of at least 64 KiB, so a stream failure can show up in
        // good() only after that much more text.
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    // False once the stream has failed: long parts stop early, and the caller sees the failure.
    bool good() const
    {
        // Checks only the stream's own state; text still in the buffer has not been written and
        // cannot have failed yet.
        return static_cast<bool>(out_);
    }
    void flush()
    {
        // The buffer is cleared even when the write fails.
        if (!buffer_.empty())
            out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

private:
    static constexpr std::size_t kFlushAt = 64 * 1024;
    std::ostream& out_;
    std::string buffer_;
};

// The body is validated, so the reads below are inside it; the guards keep a mistake from becoming
// a read past the end.
std::uint32_t wordAt(std::span<const std::uint8_t> body, std::uint64_t offset)
{
    // Reads outside the body give 0 instead of failing.
    return offset + 4 <= body.size() ? readU32(body, static_cast<std::size_t>(offset)) : 0;
}

// Body offset of a file offset in the uncompressed image.
std::uint64_t inBody(const ImageHeader& h, std::uint32_t fileOffset)
{
    // A file offset before the body maps to body offset 0. Example: codeOffset 0x9C and file
    // offset 0x1000 give body offset 0xF64.
    return fileOffset >= h.codeOffset ? fileOffset - h.codeOffset : 0;
}

const char* cpuName(std::uint16_t id)
{
    switch (id) {
    case cpu::kArmV4:
        return "ARMV4";
    case cpu::kArmV5:
        return "ARMV5";
    case cpu::kArmV6:
        return "ARMV6";
    case cpu::kX86:
        return "X86";
    case cpu::kMCore:
        return "MCORE";
    default:
        return "Unknown";
    }
}

const char* pagingName(std::uint32_t value, std::uint32_t unpagedBit, std::uint32_t pagedBit)
{
    // Only one bit set picks that kind; both bits or neither give "Default".
    if ((value & pagedBit) != 0 && (value & unpagedBit) == 0)
        return "Paged";
    if ((value & unpagedBit) != 0 && (value & pagedBit) == 0)
        return "Unpaged";
    return "Default";
}

const char* floatingPointName(std::uint32_t value)
{
    static constexpr std::array<const char*, 4> kNames = {"Soft VFP", "VFPv2", "VFPv3", "VFPv3-D16"};
    // The field indexes the four names. Example: field value 1 gives "VFPv2", and 4 or more gives
    // "Unknown".
    const std::uint32_t fp = (value & flags::kFloatingPointMask) >> flags::kFloatingPointShift;
    return fp < kNames.size() ? kNames[fp] : "Unknown";
}

const char* compressionLine(std::uint32_t type)
{
    switch (type) {
    case L::kCompressionNone:
        return "Image is not compressed";
    case L::kCompressionDeflate:
        return "Image is compressed using the DEFLATE algorithm";
    case L::kCompressionBytePair:
        return "Image is compressed using the BYTEPAIR algorithm";
    default:
        return "Image compression type is not known";
    }
}

const char* importStyle(std::uint32_t format)
{
    // A value outside the enum matches no case and falls through to the text after the switch.
    switch (static_cast<ImportFormat>(format)) {
    case ImportFormat::PeDerived:
        return "PE-style";
    case ImportFormat::ElfDerived:
        return "ELF-style";
    case ImportFormat::Pe2:
        return "PE2-style";
    }
    return "of an unknown style";
}

// The named priorities as one word with capitals ("Foreground", "WindowServer"), others as numbers.
void writePriority(Printer& p, std::uint16_t value)
{
    // The label becomes one word: spaces and hyphens are dropped and the letter after each, like
    // the first letter, is made a capital, so "foreground" becomes "Foreground".
    const std::string_view label = priorityLabel(value);
    std::string word;
    bool capital = true;
    for (const char c : label) {
        if (c == ' ' || c == '-') {
            capital = true;
            continue;
        }
        word += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        capital = false;
    }
    // The number is printed whenever the built word does not name this exact value again.
    if (priorityFromName(word) != value)
        p.format("Priority %u\n", static_cast<unsigned>(value));
    else
        p.format("Priority %s\n", word.c_str());
}

void writeCapabilityNames(Printer& p, const ImageHeader& h)
{
    // capabilities[1] is the high word, so bit n of the set is capability n for n from 0 to 63.
    const std::uint64_t set = (std::uint64_t{h.capabilities[1]} << 32) | h.capabilities[0];
    for (unsigned bit = 0; bit < 64; ++bit) {
        if ((set & (std::uint64_t{1} << bit)) == 0)
            continue;
        // Set bits without a name are skipped silently.
        if (const auto name = capabilityName(bit))
            p.format("              %.*s\n", static_cast<int>(name->size()), name->data());
    }
    p.text("\n");
}

void writeSecurity(Printer& p, const ImageHeader& h, bool names)
{
    p.format("Secure ID: %08x\n", h.secureId);
    p.format("Vendor ID: %08x\n", h.vendorId);
    // The high word comes first, as in the 64-bit value above.
    p.format("Capabilities: %08x %08x\n", h.capabilities[1], h.capabilities[0]);
    if (names)
        writeCapabilityNames(p, h);
}

// The exception descriptor points (low bit set) at four words in the code: the index table's base
// and limit, and the read-only segment's base and limit.
void writeExceptionTable(Printer& p, const Image& image)
{
    const ImageHeader& h = image.header;
    p.format("Exception Descriptor Offset:  %08x\n", h.exceptionDescriptor);
    if ((h.exceptionDescriptor & 1) == 0)
        return;
    // With the low bit cleared the descriptor is a code offset, and the code starts the body, so
    // it is also a body offset. Example: 0x1235 reads the four words at 0x1234 to 0x1243.
    const std::uint64_t at = h.exceptionDescriptor & ~std::uint32_t{1};
    p.format("Exception Index Table Base: %08x\n", wordAt(image.body, at));
    p.format("Exception Index Table Limit: %08x\n", wordAt(image.body, at + 4));
    p.format("RO Segment Base: %08x\n", wordAt(image.body, at + 8));
    p.format("RO Segment Limit: %08x\n", wordAt(image.body, at + 12));
}

// The description's bytes go seven on the first line and eight on each after it.
void writeExportDescription(Printer& p, const ImageHeader& h)
{
    p.format("Export Description: Size=%03x, Type=%02x\n", static_cast<unsigned>(h.exportDescSize),
             static_cast<unsigned>(h.exportDescType));
    // An export description of type NoHoles prints no bytes, only the size line and the closing
    // line.
    if (h.exportDescType != static_cast<std::uint8_t>(ExportDescType::NoHoles)) {
        const std::span<const std::uint8_t> description = h.exportDescription();
        bool open = false;
        for (std::size_t i = 0; i < description.size(); ++i) {
            p.format(" %02x", static_cast<unsigned>(description[i]));
            // A line ends after bytes 6, 14, 22 and so on: bytes 0 to 6 make the first line and
            // eight bytes make each line after it.
            open = i % 8 != 6;
            if (!open)
                p.text("\n");
        }
        // Closes a last line that is not full, and prints an empty line when there are no bytes.
        if (open || description.empty())
            p.text("\n");
    }
    p.text("Export description consistent\n");
}

std::uint32_t relocationCount(const Image& image, std::uint32_t sectionOffset)
{
    // The second word of a relocation section's header is its declared relocation count; the first
    // word is its size.
    return sectionOffset == 0 ? 0 : wordAt(image.body, inBody(image.header, sectionOffset) + 4);
}

void writeHeader(Printer& p, const Image& image, bool capabilityNames)
{
    const ImageHeader& h = image.header;
    // Example: tools version 2.1 build 505 prints "V2.01(505)".
    p.format("V%u.%02u(%03u)\tTime Stamp: %08x,%08x\n", static_cast<unsigned>(h.toolsVersion.major),
             static_cast<unsigned>(h.toolsVersion.minor), static_cast<unsigned>(h.toolsVersion.build), h.timeHi,
             h.timeLo);
    p.format("EPOC %s for %s CPU\n", h.isDll() ? "Dll" : "Exe", cpuName(h.cpuIdentifier));
    p.format("Flags:\t%08x\n", h.flags);
    if (!h.isDll())
        writePriority(p, h.processPriority);
    if ((h.flags & flags::kNoCallEntryPoint) != 0)
        p.text("Entry points are not called\n");
    p.format("Image header is format %u\n", h.headerFormat());
    p.format("%s\n", compressionLine(h.compressionType));
    if (h.isCompressed())
        p.format("Uncompressed size %08x\n", static_cast<std::uint32_t>(h.codeOffset + h.uncompressedSize));
    p.format("Image FPU support : %s\n", floatingPointName(h.flags));
    p.format("Code Paging : %s\n", pagingName(h.flags, flags::kCodeUnpaged, flags::kCodePaged));
    p.format("Data Paging : %s\n", pagingName(h.flags, flags::kDataUnpaged, flags::kDataPaged));
    p.format("Debuggable : %s\n", (h.flags & flags::kDebuggable) != 0 ? "True" : "False");
    p.format("SMP Safe : %s\n", (h.flags & flags::kSmpSafe) != 0 ? "True" : "False");
    writeSecurity(p, h, capabilityNames);
    writeExceptionTable(p, image);
    writeExportDescription(p, h);
    // The high 16 bits are the major version and the low 16 bits the minor. Example: 0x000A0003
    // prints "10.3".
    p.format("Module Version: %u.%u\n", h.moduleVersion >> 16, h.moduleVersion & 0xFFFF);
    p.format("Imports are %s\n", importStyle(h.importFormat()));
    const std::uint32_t abi = h.flags & flags::kAbiMask;
    p.text(abi == flags::kAbiEabi ? "ARM EABI\n" : abi == 0 ? "GCC98r2\n" : "Unknown ABI\n");
    p.text((h.flags & flags::kEntryPointTypeMask) == flags::kEntryPointTypeEka2 ? "Built against EKA2\n"
                                                                                : "Built against EKA1\n");
    p.format("Uids:\t\t%08x %08x %08x (%08x)\n", h.uid1, h.uid2, h.uid3, h.uidChecksum);
    p.format("Header CRC:\t%08x\n", h.headerCrc);
    // Measured on the uncompressed image, so a compressed file's stored size is not what is
    // printed.
    p.format("File Size:\t%08x\n", static_cast<std::uint32_t>(h.codeOffset + image.body.size()));
    p.format("Code Size:\t%08x\n", static_cast<std::uint32_t>(h.codeSize));
    p.format("Data Size:\t%08x\n", static_cast<std::uint32_t>(h.dataSize));
    p.format("Compression:\t%08x\n", h.compressionType);
    p.format("Min Heap Size:\t%08x\n", static_cast<std::uint32_t>(h.heapSizeMin));
    p.format("Max Heap Size:\t%08x\n", static_cast<std::uint32_t>(h.heapSizeMax));
    p.format("Stack Size:\t%08x\n", static_cast<std::uint32_t>(h.stackSize));
    p.format("Code link addr:\t%08x\n", h.codeBase);
    p.format("Data link addr:\t%08x\n", h.dataBase);
    p.format("Code reloc offset:\t%08x\n", h.codeRelocOffset);
    p.format("Data reloc offset:\t%08x\n", h.dataRelocOffset);
    p.format("Dll ref table count: %d\n", h.dllRefTableCount);

    p.text("        Offset  Size  Relocs #Relocs\n");
    p.format("Code    %06x %06x", h.codeOffset, static_cast<std::uint32_t>(h.codeSize));
    // Without relocations, 14 spaces, the width of " %06x %06x", keep the entry point in its
    // column.
    if (h.codeRelocOffset != 0)
        p.format(" %06x %06x", h.codeRelocOffset, relocationCount(image, h.codeRelocOffset));
    else
        p.text("              ");
    p.format("        +%06x (entry pnt)\n", h.entryPoint);
    p.format("Data    %06x %06x", h.dataOffset, static_cast<std::uint32_t>(h.dataSize));
    // The data line gets no padding when it has no relocations.
    if (h.dataRelocOffset != 0)
        p.format(" %06x %06x", h.dataRelocOffset, relocationCount(image, h.dataRelocOffset));
    p.text("\n");
    p.format("Bss            %06x\n", static_cast<std::uint32_t>(h.bssSize));
    if (h.exportDirOffset != 0)
        p.format("Export  %06x %06x                      (%d entries)\n", h.exportDirOffset,
                 static_cast<std::uint32_t>(4 * static_cast<std::uint64_t>(h.exportDirCount)), h.exportDirCount);
    p.format("Import  %06x\n", h.importOffset);
    p.text("\n");
}

// Eight little-endian words a line, then the 32 bytes as text (0x20 to 0x7F as they are).
void writeHex(Printer& p, std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // The longest line fits: at most 9 offset characters with the colon, 72 for the words, 2
    // spaces, 32 text characters and the newline.
    std::array<char, 128> line{};
    for (std::size_t at = 0; at < bytes.size() && p.good(); at += 32) {
        const auto row = bytes.subspan(at, std::min<std::size_t>(32, bytes.size() - at));
        // The limit of 16 bytes holds any 32-bit offset; offsets above 0xFFFFFF simply print more
        // than six digits.
        char* end = line.data() + std::snprintf(line.data(), 16, "%06x:", static_cast<unsigned>(at));
        for (std::size_t word = 0; word < 8; ++word) {
            *end++ = ' ';
            // Within a word the bytes go from the highest index down, so bytes 78 56 34 12 print
            // as "12345678".
            for (int i = 3; i >= 0; --i) {
                const std::size_t index = word * 4 + static_cast<std::size_t>(i);
                // A word whose first byte is in the row is printed, with any missing bytes shown
                // as "00"; a word past the row's end is left blank.
                const bool present = word * 4 < row.size();
                const std::uint8_t byte = index < row.size() ? row[index] : 0;
                *end++ = present ? kDigits[byte >> 4] : ' ';
                *end++ = present ? kDigits[byte & 15] : ' ';
            }
        }
        *end++ = ' ';
        *end++ = ' ';
        // The text column covers only the row's own bytes, so a short last row is shorter there.
        for (const std::uint8_t byte : row)
            *end++ = byte >= 0x20 && byte < 0x80 ? static_cast<char>(byte) : '.';
        *end++ = '\n';
        p.text(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
    }
}

// Block by block until as many entries as the section declares relocations have gone by, the
// padding counted with them (so a short last block can go unlisted, as the SDK's translator does);
// the ones that relocate by the code's address are listed, four a line.
void writeRelocations(Printer& p, const Image& image, std::uint32_t sectionOffset)
{
    if (sectionOffset == 0)
        return;
    // The section's header is its size, which does not count these 8 bytes, and then its declared
    // count.
    const std::uint64_t start = inBody(image.header, sectionOffset);
    const std::uint32_t size = wordAt(image.body, start);
    const std::uint32_t count = wordAt(image.body, start + 4);
    p.format("%u relocs\n", count);
    // The end is clamped to the body so a size that overstates the section cannot lead the loop
    // outside it.
    const std::uint64_t end = std::min<std::uint64_t>(start + 8 + size, image.body.size());
    std::uint64_t seen = 0;
    unsigned listed = 0;
    // Reading stops once as many entries as the section declares have gone by, when the blocks run
    // out, or when the stream fails.
    for (std::uint64_t block = start + 8; block + 8 <= end && seen < count && p.good();) {
        const std::uint32_t page = wordAt(image.body, block);
        const std::uint32_t blockSize = wordAt(image.body, block + 4);
        // A block smaller than its own 8-byte header would never advance the loop, so reading
        // stops there.
        if (blockSize < 8)
            break;
        const std::uint64_t blockEnd = std::min<std::uint64_t>(block + blockSize, end);
        // The increment runs for skipped entries too, so padding and type 2 entries count toward
        // the declared number.
        for (std::uint64_t at = block + 8; at + 2 <= blockEnd; at += 2, ++seen) {
            const std::uint16_t entry = readU16(image.body, static_cast<std::size_t>(at));
            const unsigned type = entry >> 12;
            // Entries of type 0 (padding) and of type 2 are passed over; the others are listed.
            if (type == 0 || type == 2)
                continue;
            // The address is the block's page plus the low 12 bits. Example: page 0x1000 and entry
            // 0x3124 print "00001124(3)".
            p.format("%08x(%u) ", page + (entry & 0x0FFFu), type);
            if (++listed % 4 == 0)
                p.text("\n");
        }
        block += blockSize;
    }
    // Two line ends close the list whatever the count was, even when no relocations were listed.
    p.text("\n\n");
}

void writeCode(Printer& p, const Image& image)
{
    const ImageHeader& h = image.header;
    p.format("Code (text size=%08x)\n", static_cast<std::uint32_t>(h.textSize));
    // The code is the first codeSize bytes of the body.
    writeHex(p, std::span<const std::uint8_t>(image.body).first(static_cast<std::size_t>(h.codeSize)));
    writeRelocations(p, image, h.codeRelocOffset);
}

void writeData(Printer& p, const Image& image)
{
    const ImageHeader& h = image.header;
    // An image without a data offset or with no positive data size prints nothing here, not even
    // its data relocations.
    if (h.dataOffset == 0 || h.dataSize <= 0)
        return;
    p.text("Data\n");
    writeHex(p, std::span<const std::uint8_t>(image.body)
                    .subspan(static_cast<std::size_t>(inBody(h, h.dataOffset)), static_cast<std::size_t>(h.dataSize)));
    writeRelocations(p, image, h.dataRelocOffset);
}

void writeExports(Printer& p, const Image& image)
{
    const ImageHeader& h = image.header;
    p.format("Number of exports = %d\n", h.exportDirCount);
    const std::vector<bool> present = presentExports(h);
    const std::uint64_t start = inBody(h, h.exportDirOffset);
    for (std::size_t i = 0; i < static_cast<std::size_t>(h.exportDirCount) && p.good(); ++i) {
        // Entries beyond the length of the present-exports list are printed as present. Ordinals
        // count from 1, and entry i is the word at 4 × i in the directory.
        if (i < present.size() && !present[i])
            p.format("\tOrdinal %5u:\tABSENT\n", static_cast<unsigned>(i + 1));
        else
            p.format("\tOrdinal %5u:\t%08x\n", static_cast<unsigned>(i + 1), wordAt(image.body, start + 4 * i));
    }
    p.text("\n");
}

// One block a DLL: its name, then each ordinal, with the addend of an ELF-style import.
void writeImports(Printer& p, const Image& image)
{
    const ImageHeader& h = image.header;
    const std::span<const std::uint8_t> body(image.body);
    const std::uint64_t section = inBody(h, h.importOffset);
    // The Idata line appears only when there is an import section; the address table line that
    // follows is always printed.
    if (h.importOffset != 0)
        p.format("Idata\tSize=%08x\n", wordAt(body, section));
    p.format("Offset of import address table (relative to code section): %08x\n",
             static_cast<std::uint32_t>(h.textSize));
    if (h.importOffset == 0)
        return;
    const auto format = static_cast<ImportFormat>(h.importFormat());
    // The blocks start after the section's size word. Each block is a name offset relative to the
    // section and an import count, followed, except in PE2, by one word for each import.
    std::uint64_t block = section + 4;
    std::uint64_t addressTable = static_cast<std::uint64_t>(h.textSize); // PE2 keeps the ordinals only there
    for (std::int32_t dll = 0; dll < h.dllRefTableCount && p.good(); ++dll) {
        // The name is read from the body until a NUL byte or the end of the body.
        const std::uint64_t nameAt = section + wordAt(body, block);
        const std::uint32_t count = wordAt(body, block + 4);
        // The name comes from the file: a control character in it is shown as '.', never sent to
        // the terminal.
        std::string name;
        for (std::uint64_t at = nameAt; at < body.size() && body[static_cast<std::size_t>(at)] != 0; ++at) {
            const std::uint8_t byte = body[static_cast<std::size_t>(at)];
            name += byte < 0x20 || byte == 0x7F ? '.' : static_cast<char>(byte);
        }
        p.format("%u imports from ", count);
        p.text(name);
        p.text("\n");
        for (std::uint32_t i = 0; i < count && p.good(); ++i) {
            if (format == ImportFormat::ElfDerived) { // the listed code word holds ordinal | addend << 16
                // The listed word is a code offset, and the word there holds the ordinal in its
                // low 16 bits and the addend in the high 16. Example: 0x00040007 prints "7 offset
                // by 4".
                const std::uint32_t word = wordAt(body, wordAt(body, block + 8 + 4 * std::uint64_t{i}));
                if ((word >> 16) != 0)
                    p.format("%10u offset by %u\n", word & 0xFFFF, word >> 16);
                else
                    p.format("%10u\n", word & 0xFFFF);
            } else {
                // PE-style keeps the ordinals in the block itself; PE2 keeps them in the import
                // address table, one word for each import, with the DLLs one after another.
                const std::uint64_t at = format == ImportFormat::PeDerived ? block + 8 + 4 * std::uint64_t{i}
                                                                           : addressTable + 4 * std::uint64_t{i};
                p.format("%10u\n", wordAt(body, at));
            }
        }
        if (format == ImportFormat::Pe2)
            addressTable += 4 * std::uint64_t{count};
        // A PE2 block is only its 8-byte header; the other styles also skip the block's list of
        // import words.
        block += 8 + (format == ImportFormat::Pe2 ? 0 : 4 * std::uint64_t{count});
    }
}

} // namespace

void writeSdkDump(const Image& image, std::string_view name, const DumpSections& sections, std::ostream& out)
{
    Printer p(out);
    p.text("E32ImageFile '");
    p.text(name);
    p.text("'\n");
    // With the header, the security lines come inside it, and capability names only when s is
    // asked; s alone prints the security lines with the names.
    if (sections.header)
        writeHeader(p, image, sections.security);
    else if (sections.security)
        writeSecurity(p, image.header, true);
    if (sections.code)
        writeCode(p, image);
    if (sections.data)
        writeData(p, image);
    if (sections.exports)
        writeExports(p, image);
    if (sections.imports)
        writeImports(p, image);
}

DumpResult printDump(std::span<const std::uint8_t> file, std::string_view name, const DumpSections& sections,
                     std::ostream& out)
{
    std::optional<Image> image;
    try {
        // readImage throws Error for an image that fails validation; only that kind of exception
        // is caught, so any other propagates.
        image = readImage(file);
    } catch (const Error&) {
        // The report says what is wrong, in its verdict.
        return dumpImage(file, out, sections);
    }
    writeSdkDump(*image, name, sections, out);
    // The SDK's dump is written only for an image that passed readImage, so the verdict is always
    // valid and supported.
    return DumpResult{true, false};
}

} // namespace e32
