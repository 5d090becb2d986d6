#include "e32/validation.h"

#include "e32/byte_io.h"
#include "e32/checksums.h"
#include "e32/eka1_header.h"
#include "e32/error.h"
#include "e32/header_layout.h"
#include "e32/header_parser.h"
#include "e32/header_rules.h"
#include "e32/text_format.h"

#include <bit>

namespace e32 {
namespace {

namespace L = layout;

std::uint64_t align4(std::uint64_t value)
{
    return (value + 3) & ~std::uint64_t{3};
}

// The "EPOC" signature must be there, the header format must be V (an EKA1 image, which the
// operations hand to its own reader, is told apart as unsupported here), and the file must hold at
// least a whole V header.
void checkSignatureAndFormat(std::span<const std::uint8_t> file)
{
    if (file.size() < L::kSignature + 4 || readU32(file, L::kSignature) != L::kSignatureEpoc)
        fail("The file is not an E32 image: the \"EPOC\" signature at offset 0x10 is missing.");
    // An old image can be shorter than a V header, so recognise it before the length rule.
    if (file.size() >= L::kEka1HeaderSize) {
        const std::uint32_t format = headerFormatOf(readU32(file, L::kFlags));
        if (format == kHeaderFormatOriginal || format == kHeaderFormatJ) {
            if (eka1HeaderFormat(file))
                throw UnsupportedError("This is a pre-Symbian-9 (EKA1) image (header format " +
                                       std::string(format == kHeaderFormatJ ? "J" : "original") +
                                       "), which has rules of its own, not those of a Symbian 9 image.");
            fail("The header says it is an old (pre-Symbian-9) format, but its layout does not match one: the "
                 "file is damaged or not an E32 image.");
        }
        if (format != kHeaderFormatV)
            fail("The file is not a valid E32 image: unknown header format " + std::to_string(format) + ".");
    }
    if (file.size() < L::kMinHeaderSize)
        fail("The file is too small to be an E32 image (" + std::to_string(file.size()) +
             " bytes; a header alone takes 156).");
}

// The header (iCodeOffset bytes) is 0x9C to 0x209C bytes long and lies inside the file.
void checkHeaderSize(std::span<const std::uint8_t> file)
{
    const std::uint32_t codeOffset = readU32(file, L::kCodeOffset);
    if (codeOffset < L::kMinHeaderSize || codeOffset > L::kMaxHeaderSize)
        fail("The header size (iCodeOffset " + hex(codeOffset) + ") is outside the allowed range 0x9C to 0x209C.");
    if (codeOffset > file.size())
        fail("The header size (iCodeOffset " + hex(codeOffset) + ") is larger than the file (" +
             std::to_string(file.size()) + " bytes): the file is truncated.");
}

// The UID checksum matches the three UIDs and the header CRC matches the header bytes.
void checkChecksums(const ImageHeader& h, std::span<const std::uint8_t> file)
{
    const std::uint32_t uidSum = uidChecksum(h.uid1, h.uid2, h.uid3);
    if (uidSum != h.uidChecksum)
        fail("The UID checksum is wrong (stored " + hex32(h.uidChecksum) + ", computed " + hex32(uidSum) +
             "): the header is damaged.");
    const std::uint32_t crc = headerCrc(file.first(h.codeOffset));
    if (crc != h.headerCrc)
        fail("The header CRC is wrong (stored " + hex32(h.headerCrc) + ", computed " + hex32(crc) +
             "): the header is damaged.");
}

// The size of the uncompressed image every offset refers to: the file itself when uncompressed,
// else header plus iUncompressedSize, which must stay within what the loader accepts.
std::uint64_t uncompressedImageSize(const ImageHeader& h, std::span<const std::uint8_t> file,
                                    std::vector<std::string>& warnings)
{
    const std::uint64_t fileSize = file.size();
    const std::uint64_t declared = std::uint64_t{h.codeOffset} + h.uncompressedSize;
    if (!h.isCompressed()) {
        if (fileSize > kMaxUncompressedImageSize)
            fail("The image is too large (" + std::to_string(fileSize) + " bytes; at most 268435455 are allowed).");
        if (h.uncompressedSize != fileSize - h.codeOffset)
            warnings.push_back("iUncompressedSize (" + std::to_string(h.uncompressedSize) +
                               ") is not the body size of this uncompressed file (" +
                               std::to_string(fileSize - h.codeOffset) +
                               "). Compressing or decompressing writes the right size; a heap change keeps it.");
        return fileSize;
    }
    if (declared > 0xFFFFFFFFu)
        fail("The declared uncompressed size (iUncompressedSize " + std::to_string(h.uncompressedSize) +
             ") overflows the image size.");
    if (declared > kMaxUncompressedImageSize)
        fail("The declared uncompressed image size (" + std::to_string(declared) +
             " bytes) is larger than the loader allows (268435455).");
    if (declared == fileSize)
        warnings.push_back("The file is exactly as long as the uncompressed image would be: it may be an "
                           "uncompressed image whose header still names a compression method.");
    return declared;
}

} // namespace

// UID1 says EXE or DLL, and the DLL flag agrees with it.
void checkImageKind(const ImageHeader& h)
{
    if (h.uid1 != L::kUid1Dll && h.uid1 != L::kUid1Exe)
        fail("UID1 " + hex32(h.uid1) + " is neither the DLL UID (0x10000079) nor the EXE UID (0x1000007A).");
    if (h.isDll() != (h.uid1 == L::kUid1Dll))
        fail(std::string("UID1 says ") + (h.uid1 == L::kUid1Dll ? "DLL" : "EXE") + " but the flags say " +
             (h.isDll() ? "DLL" : "EXE") + ".");
}

// Phones load only ARM images (every loader and the SDK's translator refuse any other CPU
// identifier); an ARM image uses the EKA2 entry point and the EABI; the import format is known.
void checkCpuConventions(const ImageHeader& h)
{
    if (!cpu::isArm(h.cpuIdentifier)) {
        fail("The image is for CPU " + hex(h.cpuIdentifier) + " (" + cpu::name(h.cpuIdentifier) + ")" +
             ", which no phone loads: only ARM images (CPU 0x2000, 0x2001 or 0x2002) are valid.");
    }
    const std::uint32_t entryType = h.flags & flags::kEntryPointTypeMask;
    const std::uint32_t abi = h.flags & flags::kAbiMask;
    if (entryType != flags::kEntryPointTypeEka2)
        fail("The flags give entry-point type " + hex(entryType >> 5) +
             "; an ARM image for Symbian 9 must use the EKA2 type (1).");
    if (abi != flags::kAbiEabi)
        fail("The flags give ABI " + hex(abi >> 3) + "; an ARM image for Symbian 9 must use the ARM EABI (1).");
    if (h.importFormat() > 2)
        fail("The import format in the flags (" + std::to_string(h.importFormat()) + ") is unknown.");
}

// Heap, stack and zero-initialised data sizes are not negative, and the heap maximum is not below its minimum.
void checkHeapAndStack(const ImageHeader& h)
{
    if (h.heapSizeMin < 0)
        fail("The minimum heap size (iHeapSizeMin " + std::to_string(h.heapSizeMin) + ") is negative.");
    if (h.heapSizeMax < h.heapSizeMin)
        fail("The maximum heap size (" + std::to_string(h.heapSizeMax) + ") is smaller than the minimum (" +
             std::to_string(h.heapSizeMin) + ").");
    if (h.stackSize < 0)
        fail("The stack size (iStackSize " + std::to_string(h.stackSize) + ") is negative.");
    if (h.bssSize < 0)
        fail("The zero-initialised data size (iBssSize " + std::to_string(h.bssSize) + ") is negative.");
}

// The entry point lies inside the code (ARM: 4-byte aligned), and both load addresses are 4-byte aligned.
void checkEntryPointAndBases(const ImageHeader& h)
{
    if (std::int64_t{h.entryPoint} + 16 > std::int64_t{h.codeSize})
        fail("The entry point (" + hex(h.entryPoint) + ") is not inside the code (" + std::to_string(h.codeSize) +
             " bytes).");
    if (cpu::isArm(h.cpuIdentifier) && h.entryPoint % 4 != 0)
        fail("The entry point (" + hex(h.entryPoint) + ") is not a multiple of 4.");
    if (h.codeBase % 4 != 0)
        fail("The code address (iCodeBase " + hex32(h.codeBase) + ") is not a multiple of 4.");
    if (h.dataBase % 4 != 0)
        fail("The data address (iDataBase " + hex32(h.dataBase) + ") is not a multiple of 4.");
}

// The count of imported DLLs is not negative, and an image that imports has an import section.
void checkImportCount(const ImageHeader& h)
{
    if (h.dllRefTableCount < 0)
        fail("The number of imported DLLs (iDllRefTableCount " + std::to_string(h.dllRefTableCount) + ") is negative.");
    if (h.dllRefTableCount > 0 && h.importOffset == 0)
        fail("The image imports from " + std::to_string(h.dllRefTableCount) + " DLLs but has no import section.");
}

// The code fits inside the uncompressed image.
void checkCodePart(const ImageHeader& h, const Bounds& b)
{
    if (h.codeSize < 0 || b.codeEnd > b.imageSize)
        fail("The code (" + std::to_string(h.codeSize) + " bytes at " + hex(h.codeOffset) +
             ") does not fit inside the image (" + std::to_string(b.imageSize) + " bytes).");
}

// Data lies after the code and inside the image (ARM: aligned), and data plus bss stay below 0x7FFF0000.
void checkDataSection(const ImageHeader& h, const Bounds& b)
{
    if (h.dataOffset == 0) {
        if (h.dataSize != 0)
            fail("The image has " + std::to_string(h.dataSize) + " bytes of data but no data section.");
    } else {
        if (h.dataSize < 0)
            fail("The data size (iDataSize " + std::to_string(h.dataSize) + ") is negative.");
        if (h.dataOffset < b.codeEnd)
            fail("The data section (at " + hex(h.dataOffset) + ") starts inside the header or the code.");
        if (std::uint64_t{h.dataOffset} + static_cast<std::uint64_t>(h.dataSize) > b.imageSize)
            fail("The data section (" + std::to_string(h.dataSize) + " bytes at " + hex(h.dataOffset) +
                 ") runs past the end of the image.");
        if (b.arm && (h.dataOffset - b.codeStart) % 4 != 0)
            fail("The data section (at " + hex(h.dataOffset) + ") is not 4-byte aligned.");
    }
    if (std::int64_t{h.dataSize} + std::int64_t{h.bssSize} > 0x7FFF0000)
        fail("The data and zero-initialised data together (" +
             std::to_string(std::int64_t{h.dataSize} + std::int64_t{h.bssSize}) + " bytes) are too large.");
}

// The export directory (with its name slot in front when named) lies inside the code, 4-byte aligned.
void checkExportDirectory(const ImageHeader& h, const Bounds& b)
{
    if (h.exportDirCount < 0 || h.exportDirCount > 65535)
        fail("The number of exports (iExportDirCount " + std::to_string(h.exportDirCount) + ") is outside 0 to 65535.");
    if (h.exportDirCount == 0)
        return;
    const std::int64_t start = std::int64_t{h.exportDirOffset} - ((h.flags & flags::kNamedSymbolExports) ? 4 : 0);
    const std::int64_t end = std::int64_t{h.exportDirOffset} + 4 * std::int64_t{h.exportDirCount};
    if (start < static_cast<std::int64_t>(b.codeStart) || end > static_cast<std::int64_t>(b.codeEnd))
        fail("The export directory (" + std::to_string(h.exportDirCount) + " entries at " + hex(h.exportDirOffset) +
             ") is not inside the code.");
    if ((start - static_cast<std::int64_t>(b.codeStart)) % 4 != 0)
        fail("The export directory (at " + hex(h.exportDirOffset) + ") is not 4-byte aligned.");
}

// The text part is no larger than the code.
void checkTextSize(const ImageHeader& h)
{
    if (h.textSize < 0 || h.textSize > h.codeSize)
        fail("The text size (iTextSize " + std::to_string(h.textSize) + ") is outside the code size (" +
             std::to_string(h.codeSize) + ").");
}

// An optional section starts after the code, leaves room for its own header, and (ARM) is aligned.
void checkSectionStart(const char* what, std::uint32_t offset, std::uint64_t headerBytes, const Bounds& b)
{
    if (offset == 0)
        return;
    if (offset < b.codeEnd)
        fail(std::string("The ") + what + " (at " + hex(offset) + ") starts inside the header or the code.");
    if (std::uint64_t{offset} + headerBytes > b.imageSize)
        fail(std::string("The ") + what + " (at " + hex(offset) + ") starts past the end of the image.");
    if (b.arm && (offset - b.codeEnd) % 4 != 0)
        fail(std::string("The ") + what + " (at " + hex(offset) + ") is not 4-byte aligned.");
}

namespace {

// An exception descriptor marked present (low bit set) points inside the code.
void checkExceptionDescriptor(const ImageHeader& h)
{
    if ((h.exceptionDescriptor & 1) != 0 && h.exceptionDescriptor >= static_cast<std::uint32_t>(h.codeSize))
        fail("The exception descriptor (" + hex(h.exceptionDescriptor) + ") is not inside the code.");
}

// The header size follows from the export description size, and a bitmap description has exactly
// the bytes its export count (and, when sparse, its index) calls for.
void checkExportDescription(const ImageHeader& h)
{
    const std::uint64_t expectedHeaderSize = 0x98 + align4(std::uint64_t{h.exportDescSize} + 3);
    if (h.codeOffset != expectedHeaderSize)
        fail("The header size (" + hex(h.codeOffset) + ") does not match the export description size (" +
             std::to_string(h.exportDescSize) + " bytes, which needs a header of " + hex(expectedHeaderSize) + ").");
    const std::uint64_t bitmapBytes = (static_cast<std::uint64_t>(h.exportDirCount) + 7) >> 3;
    switch (h.exportDescType) {
    case static_cast<std::uint8_t>(ExportDescType::NoHoles):
        return;
    case static_cast<std::uint8_t>(ExportDescType::FullBitmap):
        if (h.exportDescSize != bitmapBytes)
            fail("The export bitmap has " + std::to_string(h.exportDescSize) + " bytes; " +
                 std::to_string(h.exportDirCount) + " exports need " + std::to_string(bitmapBytes) + ".");
        return;
    case static_cast<std::uint8_t>(ExportDescType::SparseBitmap): {
        const std::uint64_t metaBytes = (bitmapBytes + 7) >> 3;
        // Compared with the bytes actually there, so the cast below is exact whatever size_t is.
        const std::span<const std::uint8_t> description = h.exportDescription();
        if (metaBytes > h.exportDescSize || metaBytes > description.size())
            fail("The sparse export bitmap is too short for its own index.");
        std::uint64_t listed = 0;
        for (std::uint8_t byte : description.first(static_cast<std::size_t>(metaBytes)))
            listed += static_cast<std::uint64_t>(std::popcount(byte));
        if (h.exportDescSize != metaBytes + listed)
            fail("The sparse export bitmap has " + std::to_string(h.exportDescSize) + " bytes; its index lists " +
                 std::to_string(listed) + " bytes, so it should have " + std::to_string(metaBytes + listed) + ".");
        return;
    }
    default:
        fail("The export description type (" + std::to_string(h.exportDescType) + ") is unknown.");
    }
}

} // namespace

ValidatedHeader validateHeader(std::span<const std::uint8_t> file)
{
    checkSignatureAndFormat(file);
    checkHeaderSize(file);
    ValidatedHeader result;
    result.header = parseHeader(file);
    const ImageHeader& h = result.header;

    checkChecksums(h, file);
    if (h.moduleVersion >= 0x80000000u || (h.moduleVersion & 0xFFFF) > 0x8000)
        fail("The module version (" + hex32(h.moduleVersion) + ") is invalid.");
    if (h.compressionType != L::kCompressionNone && h.compressionType != L::kCompressionDeflate &&
        h.compressionType != L::kCompressionBytePair)
        throw UnsupportedError("The compression method (" + hex32(h.compressionType) +
                               ") is unknown: only none, deflate and bytepair are supported.");
    result.imageSize = uncompressedImageSize(h, file, result.warnings);
    checkImageKind(h);
    checkCpuConventions(h);
    checkHeapAndStack(h);
    checkEntryPointAndBases(h);
    checkImportCount(h);

    const Bounds bounds{h.codeOffset, std::uint64_t{h.codeOffset} + static_cast<std::uint64_t>(h.codeSize),
                        result.imageSize, cpu::isArm(h.cpuIdentifier)};
    checkCodePart(h, bounds);
    checkDataSection(h, bounds);
    checkExportDirectory(h, bounds);
    checkTextSize(h);
    checkSectionStart("import section", h.importOffset, 4, bounds);
    checkSectionStart("code relocation section", h.codeRelocOffset, 8, bounds);
    checkSectionStart("data relocation section", h.dataRelocOffset, 8, bounds);
    checkExceptionDescriptor(h);
    checkExportDescription(h);
    return result;
}

std::vector<bool> presentExports(const ImageHeader& h)
{
    const std::size_t count = static_cast<std::size_t>(h.exportDirCount);
    std::vector<bool> present(count, true);
    const auto desc = h.exportDescription();
    const std::size_t bitmapBytes = (count + 7) >> 3;
    std::vector<std::uint8_t> bitmap(bitmapBytes, 0xFF);
    if (h.exportDescType == static_cast<std::uint8_t>(ExportDescType::FullBitmap)) {
        for (std::size_t j = 0; j < bitmapBytes && j < desc.size(); ++j)
            bitmap[j] = desc[j];
    } else if (h.exportDescType == static_cast<std::uint8_t>(ExportDescType::SparseBitmap)) {
        const std::size_t metaBytes = (bitmapBytes + 7) >> 3;
        std::size_t next = metaBytes;
        for (std::size_t j = 0; j < bitmapBytes && next < desc.size(); ++j)
            if (desc[j >> 3] & (1u << (j & 7)))
                bitmap[j] = desc[next++];
    } else {
        return present;
    }
    for (std::size_t i = 0; i < count; ++i)
        present[i] = (bitmap[i >> 3] & (1u << (i & 7))) != 0;
    return present;
}

} // namespace e32
