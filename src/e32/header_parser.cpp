/*
 * Turns the raw bytes at the start of an image into an ImageHeader, each field read from its fixed
 * offset in `layout`. parseSharedFields reads the fields every header format keeps in the same
 * place. parseHeaderFields checks the minimum size first and then adds the fields only the V
 * format has. parseHeader also bounds iCodeOffset and copies the variable export description area
 * that runs up to it. No field other than iCodeOffset is judged here.
 */
#include "e32/header_parser.h"

#include "e32/byte_io.h"
#include "e32/error.h"
#include "e32/header_layout.h"

namespace e32 {

// Makes no size check of its own, so the caller must make sure `file` reaches past the last offset
// read here; parseHeaderFields does this before calling it.
void parseSharedFields(std::span<const std::uint8_t> file, ImageHeader& h)
{
    namespace L = layout;
    h.uid1 = readU32(file, L::kUid1);
    h.uid2 = readU32(file, L::kUid2);
    h.uid3 = readU32(file, L::kUid3);
    h.uidChecksum = readU32(file, L::kUidChecksum);
    h.signature = readU32(file, L::kSignature);
    // The tools version is split into two single bytes followed by a 16-bit build number.
    h.toolsVersion.major = file[L::kToolsVersion];
    h.toolsVersion.minor = file[L::kToolsVersion + 1];
    h.toolsVersion.build = readU16(file, L::kToolsVersion + 2);
    h.timeLo = readU32(file, L::kTimeLo);
    h.timeHi = readU32(file, L::kTimeHi);
    h.flags = readU32(file, L::kFlags);
    h.codeSize = readI32(file, L::kCodeSize);
    h.dataSize = readI32(file, L::kDataSize);
    h.heapSizeMin = readI32(file, L::kHeapSizeMin);
    h.heapSizeMax = readI32(file, L::kHeapSizeMax);
    h.stackSize = readI32(file, L::kStackSize);
    h.bssSize = readI32(file, L::kBssSize);
    h.entryPoint = readU32(file, L::kEntryPoint);
    h.codeBase = readU32(file, L::kCodeBase);
    h.dataBase = readU32(file, L::kDataBase);
    h.dllRefTableCount = readI32(file, L::kDllRefTableCount);
    h.exportDirOffset = readU32(file, L::kExportDirOffset);
    h.exportDirCount = readI32(file, L::kExportDirCount);
    h.textSize = readI32(file, L::kTextSize);
    h.codeOffset = readU32(file, L::kCodeOffset);
    h.dataOffset = readU32(file, L::kDataOffset);
    h.importOffset = readU32(file, L::kImportOffset);
    h.codeRelocOffset = readU32(file, L::kCodeRelocOffset);
    h.dataRelocOffset = readU32(file, L::kDataRelocOffset);
}

ImageHeader parseHeaderFields(std::span<const std::uint8_t> file)
{
    namespace L = layout;
    // Checked before any read, so every fixed offset read below and in parseSharedFields lies
    // inside `file`.
    if (file.size() < L::kMinHeaderSize)
        throw FormatError("The file is too small to be an E32 image.");
    ImageHeader h;
    parseSharedFields(file, h);
    h.headerCrc = readU32(file, L::kHeaderCrc);
    h.moduleVersion = readU32(file, L::kModuleVersion);
    h.compressionType = readU32(file, L::kCompressionType);
    h.processPriority = readU16(file, L::kProcessPriority);
    h.cpuIdentifier = readU16(file, L::kCpuIdentifier);
    h.uncompressedSize = readU32(file, L::kUncompressedSize);
    h.secureId = readU32(file, L::kSecureId);
    h.vendorId = readU32(file, L::kVendorId);
    h.capabilities[0] = readU32(file, L::kCaps0);
    h.capabilities[1] = readU32(file, L::kCaps1);
    h.exceptionDescriptor = readU32(file, L::kExceptionDescriptor);
    h.spare2 = readU32(file, L::kSpare2);
    h.exportDescSize = readU16(file, L::kExportDescSize);
    h.exportDescType = file[L::kExportDescType];
    return h;
}

ImageHeader parseHeader(std::span<const std::uint8_t> file)
{
    namespace L = layout;
    ImageHeader h = parseHeaderFields(file);

    // iCodeOffset marks the end of the header. Bounding it by both the format limits and the file
    // size keeps the subspan below inside `file`.
    if (h.codeOffset < L::kMinHeaderSize || h.codeOffset > L::kMaxHeaderSize || h.codeOffset > file.size())
        throw FormatError("The header size (iCodeOffset) does not fit the file.");
    // The export description area is every byte from kExportDesc up to the end of the header, so
    // its length is iCodeOffset minus kExportDesc.
    const auto area = file.subspan(L::kExportDesc, h.codeOffset - L::kExportDesc);
    h.exportDescArea.assign(area.begin(), area.end());
    return h;
}

} // namespace e32
