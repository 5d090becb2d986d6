#pragma once
// The model of a V-format (EKA2) image header: every field by name, plus the variable tail (export
// description and padding) kept byte for byte so that a header is written back exactly as read.
#include <cstdint>
#include <span>
#include <vector>

namespace e32 {

// Bit fields of iFlags.
namespace flags {
inline constexpr std::uint32_t kDll = 0x00000001;
inline constexpr std::uint32_t kNoCallEntryPoint = 0x00000002;
inline constexpr std::uint32_t kFixedAddressExe = 0x00000004;
inline constexpr std::uint32_t kAbiMask = 0x00000018;
inline constexpr std::uint32_t kAbiEabi = 0x00000008;
inline constexpr std::uint32_t kEntryPointTypeMask = 0x000000E0;
inline constexpr std::uint32_t kEntryPointTypeEka2 = 0x00000020;
inline constexpr std::uint32_t kCodeUnpaged = 0x00000100;
inline constexpr std::uint32_t kCodePaged = 0x00000200;
inline constexpr std::uint32_t kNamedSymbolExports = 0x00000400;
inline constexpr std::uint32_t kDebuggable = 0x00000800;
inline constexpr std::uint32_t kDataUnpaged = 0x00001000;
inline constexpr std::uint32_t kDataPaged = 0x00002000;
inline constexpr std::uint32_t kSmpSafe = 0x00004000;
inline constexpr std::uint32_t kFloatingPointMask = 0x00F00000;
inline constexpr unsigned kFloatingPointShift = 20;
inline constexpr std::uint32_t kHeaderFormatMask = 0x0F000000;
inline constexpr unsigned kHeaderFormatShift = 24;
inline constexpr std::uint32_t kImportFormatMask = 0xF0000000;
inline constexpr unsigned kImportFormatShift = 28;
} // namespace flags

// The header format an iFlags value declares.
inline constexpr std::uint32_t headerFormatOf(std::uint32_t flagsValue)
{
    return (flagsValue & flags::kHeaderFormatMask) >> flags::kHeaderFormatShift;
}

inline constexpr std::uint32_t kHeaderFormatV = 2;
inline constexpr std::uint32_t kHeaderFormatJ = 1;
inline constexpr std::uint32_t kHeaderFormatOriginal = 0;

enum class ImportFormat : std::uint32_t { PeDerived = 0, ElfDerived = 1, Pe2 = 2 };

enum class ExportDescType : std::uint8_t { NoHoles = 0, FullBitmap = 1, SparseBitmap = 2 };

namespace cpu {
inline constexpr std::uint16_t kX86 = 0x1000;
inline constexpr std::uint16_t kArmV4 = 0x2000;
inline constexpr std::uint16_t kArmV5 = 0x2001;
inline constexpr std::uint16_t kArmV6 = 0x2002;
inline constexpr std::uint16_t kMCore = 0x4000;
inline constexpr bool isArm(std::uint16_t id)
{
    return id >= kArmV4 && id <= kArmV6;
}
// The name our messages and report give a CPU identifier.
inline constexpr const char* name(std::uint16_t id)
{
    switch (id) {
    case kX86:
        return "x86";
    case kArmV4:
        return "ARMv4";
    case kArmV5:
        return "ARMv5";
    case kArmV6:
        return "ARMv6";
    case kMCore:
        return "M*Core";
    default:
        return "unknown";
    }
}
} // namespace cpu

struct ToolsVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t build = 0;
};

struct ImageHeader {
    // Basic header.
    std::uint32_t uid1 = 0;
    std::uint32_t uid2 = 0;
    std::uint32_t uid3 = 0;
    std::uint32_t uidChecksum = 0;
    std::uint32_t signature = 0;
    std::uint32_t headerCrc = 0;
    std::uint32_t moduleVersion = 0;
    std::uint32_t compressionType = 0;
    ToolsVersion toolsVersion;
    std::uint32_t timeLo = 0;
    std::uint32_t timeHi = 0;
    std::uint32_t flags = 0;
    std::int32_t codeSize = 0;
    std::int32_t dataSize = 0;
    std::int32_t heapSizeMin = 0;
    std::int32_t heapSizeMax = 0;
    std::int32_t stackSize = 0;
    std::int32_t bssSize = 0;
    std::uint32_t entryPoint = 0;
    std::uint32_t codeBase = 0;
    std::uint32_t dataBase = 0;
    std::int32_t dllRefTableCount = 0;
    std::uint32_t exportDirOffset = 0;
    std::int32_t exportDirCount = 0;
    std::int32_t textSize = 0;
    std::uint32_t codeOffset = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t importOffset = 0;
    std::uint32_t codeRelocOffset = 0;
    std::uint32_t dataRelocOffset = 0;
    std::uint16_t processPriority = 0;
    std::uint16_t cpuIdentifier = 0;
    // J extension.
    std::uint32_t uncompressedSize = 0;
    // V extension.
    std::uint32_t secureId = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t capabilities[2] = {0, 0};
    std::uint32_t exceptionDescriptor = 0;
    std::uint32_t spare2 = 0;
    std::uint16_t exportDescSize = 0;
    std::uint8_t exportDescType = 0;
    // Bytes from the export description to the end of the header (iCodeOffset), verbatim.
    std::vector<std::uint8_t> exportDescArea;

    std::uint32_t headerFormat() const { return headerFormatOf(flags); }
    std::uint32_t importFormat() const { return (flags & flags::kImportFormatMask) >> flags::kImportFormatShift; }
    bool isDll() const { return (flags & flags::kDll) != 0; }
    bool isCompressed() const { return compressionType != 0; }
    std::uint64_t timeStamp() const { return (std::uint64_t{timeHi} << 32) | timeLo; }

    // The export description proper (at most iExportDescSize bytes of the area).
    std::span<const std::uint8_t> exportDescription() const;

    // Size of the header these fields describe when written: the fixed part plus the area.
    std::size_t serialisedSize() const;
};

} // namespace e32
