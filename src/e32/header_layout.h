#pragma once
// Where each field of a V-format (EKA2) header sits in the file, and the constants the format
// fixes. The model in header.h is independent of this layout.
#include <cstddef>
#include <cstdint>

namespace e32::layout {

// Basic header.
inline constexpr std::size_t kUid1 = 0x00;
inline constexpr std::size_t kUid2 = 0x04;
inline constexpr std::size_t kUid3 = 0x08;
inline constexpr std::size_t kUidChecksum = 0x0C;
inline constexpr std::size_t kSignature = 0x10;
inline constexpr std::size_t kHeaderCrc = 0x14;
inline constexpr std::size_t kModuleVersion = 0x18;
inline constexpr std::size_t kCompressionType = 0x1C;
inline constexpr std::size_t kToolsVersion = 0x20; // u8 major, u8 minor, u16 build
inline constexpr std::size_t kTimeLo = 0x24;
inline constexpr std::size_t kTimeHi = 0x28;
inline constexpr std::size_t kFlags = 0x2C;
inline constexpr std::size_t kCodeSize = 0x30;
inline constexpr std::size_t kDataSize = 0x34;
inline constexpr std::size_t kHeapSizeMin = 0x38;
inline constexpr std::size_t kHeapSizeMax = 0x3C;
inline constexpr std::size_t kStackSize = 0x40;
inline constexpr std::size_t kBssSize = 0x44;
inline constexpr std::size_t kEntryPoint = 0x48;
inline constexpr std::size_t kCodeBase = 0x4C;
inline constexpr std::size_t kDataBase = 0x50;
inline constexpr std::size_t kDllRefTableCount = 0x54;
inline constexpr std::size_t kExportDirOffset = 0x58;
inline constexpr std::size_t kExportDirCount = 0x5C;
inline constexpr std::size_t kTextSize = 0x60;
inline constexpr std::size_t kCodeOffset = 0x64;
inline constexpr std::size_t kDataOffset = 0x68;
inline constexpr std::size_t kImportOffset = 0x6C;
inline constexpr std::size_t kCodeRelocOffset = 0x70;
inline constexpr std::size_t kDataRelocOffset = 0x74;
inline constexpr std::size_t kProcessPriority = 0x78; // u16
inline constexpr std::size_t kCpuIdentifier = 0x7A;   // u16
// J extension.
inline constexpr std::size_t kUncompressedSize = 0x7C;
// V extension.
inline constexpr std::size_t kSecureId = 0x80;
inline constexpr std::size_t kVendorId = 0x84;
inline constexpr std::size_t kCaps0 = 0x88;
inline constexpr std::size_t kCaps1 = 0x8C;
inline constexpr std::size_t kExceptionDescriptor = 0x90;
inline constexpr std::size_t kSpare2 = 0x94;
inline constexpr std::size_t kExportDescSize = 0x98; // u16
inline constexpr std::size_t kExportDescType = 0x9A; // u8
inline constexpr std::size_t kExportDesc = 0x9B;     // iExportDescSize bytes, then zero padding

// The smallest V header, and the largest (an export bitmap for 65535 exports).
inline constexpr std::size_t kMinHeaderSize = 0x9C;
inline constexpr std::size_t kMaxHeaderSize = 0x9C + 8192;

// The header CRC is computed with this value standing in for the CRC field itself.
inline constexpr std::uint32_t kHeaderCrcPlaceholder = 0xC90FDAA2;

inline constexpr std::uint32_t kSignatureEpoc = 0x434F5045; // "EPOC"
inline constexpr std::uint32_t kUid1Dll = 0x10000079;
inline constexpr std::uint32_t kUid1Exe = 0x1000007A;

inline constexpr std::uint32_t kCompressionNone = 0;
inline constexpr std::uint32_t kCompressionDeflate = 0x101F7AFC;
inline constexpr std::uint32_t kCompressionBytePair = 0x102822AA;

// Layout of the pre-Symbian-9 (EKA1) headers, formats original (0) and J (1), where it differs
// from the V header. Everything from 0x20 to 0x77 sits where it does in a V header.
inline constexpr std::size_t kEka1Cpu = 0x14;          // u32: no header CRC in these formats
inline constexpr std::size_t kEka1CodeChecksum = 0x18; // word sum of the uncompressed code
inline constexpr std::size_t kEka1DataChecksum = 0x1C; // original format; J has iCompressionType here
inline constexpr std::size_t kEka1Priority = 0x78;     // u32, no CPU identifier beside it
inline constexpr std::size_t kEka1HeaderSize = 0x7C;   // also iCodeOffset, compressed or not
// A compressed J file stores the body size at 0x7C and the deflate stream from 0x80.
inline constexpr std::size_t kEka1UncompressedSize = 0x7C;
inline constexpr std::size_t kEka1CompressedHeaderSize = 0x80;
// The old "J" flag of headers whose format nibble is 0.
inline constexpr std::uint32_t kEka1OldJFlag = 0x08;

} // namespace e32::layout
