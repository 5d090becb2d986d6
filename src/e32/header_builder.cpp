/*
 * Serialises the header model into bytes at the V-format offsets, and stamps both checksums when a
 * header is written for real. buildHeader places every field as the model holds it and copies the
 * export area after them. buildCheckedHeader first recomputes iUidChecksum from the three UIDs and
 * builds; then updateHeaderCrc computes the CRC over those bytes and writes it in. The UID
 * checksum must be set before building, since its bytes are part of what the CRC covers.
 */
#include "e32/header_builder.h"

#include "e32/byte_io.h"
#include "e32/checksums.h"
#include "e32/header_layout.h"

#include <algorithm>

namespace e32 {

std::vector<std::uint8_t> buildHeader(const ImageHeader& h)
{
    namespace L = layout;
    // Sized to the fixed fields plus the area, which the copy at the end fills exactly; an empty
    // area gives 0x9B bytes.
    std::vector<std::uint8_t> out(h.serialisedSize(), 0);
    std::span<std::uint8_t> b(out);
    writeU32(b, L::kUid1, h.uid1);
    writeU32(b, L::kUid2, h.uid2);
    writeU32(b, L::kUid3, h.uid3);
    writeU32(b, L::kUidChecksum, h.uidChecksum);
    writeU32(b, L::kSignature, h.signature);
    writeU32(b, L::kHeaderCrc, h.headerCrc);
    writeU32(b, L::kModuleVersion, h.moduleVersion);
    writeU32(b, L::kCompressionType, h.compressionType);
    b[L::kToolsVersion] = h.toolsVersion.major;
    b[L::kToolsVersion + 1] = h.toolsVersion.minor;
    writeU16(b, L::kToolsVersion + 2, h.toolsVersion.build);
    writeU32(b, L::kTimeLo, h.timeLo);
    writeU32(b, L::kTimeHi, h.timeHi);
    writeU32(b, L::kFlags, h.flags);
    writeI32(b, L::kCodeSize, h.codeSize);
    writeI32(b, L::kDataSize, h.dataSize);
    writeI32(b, L::kHeapSizeMin, h.heapSizeMin);
    writeI32(b, L::kHeapSizeMax, h.heapSizeMax);
    writeI32(b, L::kStackSize, h.stackSize);
    writeI32(b, L::kBssSize, h.bssSize);
    writeU32(b, L::kEntryPoint, h.entryPoint);
    writeU32(b, L::kCodeBase, h.codeBase);
    writeU32(b, L::kDataBase, h.dataBase);
    writeI32(b, L::kDllRefTableCount, h.dllRefTableCount);
    writeU32(b, L::kExportDirOffset, h.exportDirOffset);
    writeI32(b, L::kExportDirCount, h.exportDirCount);
    writeI32(b, L::kTextSize, h.textSize);
    writeU32(b, L::kCodeOffset, h.codeOffset);
    writeU32(b, L::kDataOffset, h.dataOffset);
    writeU32(b, L::kImportOffset, h.importOffset);
    writeU32(b, L::kCodeRelocOffset, h.codeRelocOffset);
    writeU32(b, L::kDataRelocOffset, h.dataRelocOffset);
    writeU16(b, L::kProcessPriority, h.processPriority);
    writeU16(b, L::kCpuIdentifier, h.cpuIdentifier);
    writeU32(b, L::kUncompressedSize, h.uncompressedSize);
    writeU32(b, L::kSecureId, h.secureId);
    writeU32(b, L::kVendorId, h.vendorId);
    writeU32(b, L::kCaps0, h.capabilities[0]);
    writeU32(b, L::kCaps1, h.capabilities[1]);
    writeU32(b, L::kExceptionDescriptor, h.exceptionDescriptor);
    writeU32(b, L::kSpare2, h.spare2);
    writeU16(b, L::kExportDescSize, h.exportDescSize);
    b[L::kExportDescType] = h.exportDescType;
    std::copy(h.exportDescArea.begin(), h.exportDescArea.end(), out.begin() + L::kExportDesc);
    return out;
}

std::vector<std::uint8_t> buildCheckedHeader(ImageHeader& header)
{
    header.uidChecksum = uidChecksum(header.uid1, header.uid2, header.uid3);
    std::vector<std::uint8_t> out = buildHeader(header);
    // The CRC goes into the bytes here and into the model by this assignment, so both agree.
    header.headerCrc = updateHeaderCrc(out);
    return out;
}

std::uint32_t updateHeaderCrc(std::span<std::uint8_t> header)
{
    // The span is changed in place, so the caller's buffer holds the new CRC at 0x14.
    const std::uint32_t crc = headerCrc(header);
    writeU32(header, layout::kHeaderCrc, crc);
    return crc;
}

} // namespace e32
