/*
 * Recognises pre-Symbian-9 images, reads their header into an Eka1Header whose `common` part
 * follows the Symbian 9 model, and computes the code checksum. eka1HeaderFormat is the gate:
 * parseEka1Header assumes a file it accepted, and its only judgement is a fallback to J when the
 * format cannot be told. eka1CodeChecksum is separate because it is applied to the decoded code,
 * not to the file.
 */
#include "e32/eka1_header.h"

#include "e32/byte_io.h"
#include "e32/header_parser.h"
#include "e32/header_layout.h"

namespace e32 {
namespace {

namespace L = layout;

bool isEka1Cpu(std::uint32_t value)
{
    return value == cpu::kX86 || value == cpu::kArmV4 || value == cpu::kMCore;
}

} // namespace

std::optional<Eka1Format> eka1HeaderFormat(std::span<const std::uint8_t> file)
{
    if (file.size() < L::kEka1HeaderSize || readU32(file, L::kSignature) != L::kSignatureEpoc)
        return std::nullopt;
    if (!isEka1Cpu(readU32(file, L::kEka1Cpu)) || readU32(file, L::kCodeOffset) != L::kEka1HeaderSize)
        return std::nullopt;
    const std::uint32_t flagsValue = readU32(file, L::kFlags);
    // Only format values J and original are EKA1. Any other value, including the Symbian 9 ones,
    // makes the file not one.
    switch (headerFormatOf(flagsValue)) {
    case kHeaderFormatJ:
        return Eka1Format::J;
    case kHeaderFormatOriginal:
        // Tools before 2.00 marked J with a flag of its own.
        return (flagsValue & L::kEka1OldJFlag) ? Eka1Format::J : Eka1Format::Original;
    default:
        return std::nullopt;
    }
}

std::string eka1FormatName(Eka1Format format)
{
    return format == Eka1Format::J ? "J" : "original";
}

std::size_t Eka1Header::storedBodyOffset() const
{
    return isCompressed() ? L::kEka1CompressedHeaderSize : L::kEka1HeaderSize;
}

Eka1Header parseEka1Header(std::span<const std::uint8_t> file)
{
    Eka1Header e;
    // J is taken only for a file that eka1HeaderFormat rejected, so that parsing itself never
    // fails.
    e.format = eka1HeaderFormat(file).value_or(Eka1Format::J);
    e.cpu = readU32(file, L::kEka1Cpu);
    e.codeChecksum = readU32(file, L::kEka1CodeChecksum);
    e.priority = readU32(file, L::kEka1Priority);
    ImageHeader& h = e.common;
    parseSharedFields(file, h);
    // Both formats use the same word, so only one of the two fields is read and the other stays 0.
    if (e.format == Eka1Format::J)
        h.compressionType = readU32(file, L::kCompressionType);
    else
        e.dataChecksum = readU32(file, L::kEka1DataChecksum);
    h.processPriority = static_cast<std::uint16_t>(e.priority);
    h.cpuIdentifier = static_cast<std::uint16_t>(e.cpu);
    // A compressed file too short for the size word falls through to the stored length, and
    // checkCompressionField refuses it later.
    if (e.isCompressed() && file.size() >= L::kEka1CompressedHeaderSize)
        h.uncompressedSize = readU32(file, L::kEka1UncompressedSize);
    else
        h.uncompressedSize = static_cast<std::uint32_t>(file.size() - L::kEka1HeaderSize);
    return e;
}

std::uint32_t eka1CodeChecksum(std::span<const std::uint8_t> code)
{
    std::uint32_t sum = 0;
    std::size_t at = 0;
    // The sum wraps modulo 2^32. For 6 bytes, one whole word is added, then `last` = byte4 | byte5
    // << 8.
    for (; at + 4 <= code.size(); at += 4)
        sum += readU32(code, at);
    std::uint32_t last = 0;
    for (std::size_t i = 0; at + i < code.size(); ++i)
        last |= static_cast<std::uint32_t>(code[at + i]) << (8 * i);
    return sum + last;
}

} // namespace e32
