// dumpImage: the header in readable form and the verdict of the full validation, written as it is
// made (a hex dump is about five times the size of the bytes it shows).
#include "e32/operations.h"

#include "e32/byte_io.h"
#include "e32/checksums.h"
#include "e32/compression.h"
#include "e32/eka1_image.h"
#include "e32/error.h"
#include "e32/header_layout.h"
#include "e32/header_parser.h"
#include "e32/image.h"
#include "e32/settings.h"
#include "e32/text_format.h"
#include "e32/validation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ostream>
#include <sstream>
#include <string_view>

namespace e32 {
namespace {

namespace L = layout;

// Writes one dump line at a time to the stream. Labels are indented by two spaces and padded so
// the values line up in one column.
class FieldWriter {
public:
    explicit FieldWriter(std::ostream& out) : out_(out) {}
    void line(const std::string& label, const std::string& value) { out_ << "  " << pad(label) << value << '\n'; }
    void heading(const std::string& text) { out_ << text << '\n'; }
    void write(std::string_view text) { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }
    // False once the output has failed: long parts stop early, and the caller sees the failure.
    bool good() const { return static_cast<bool>(out_); }

private:
    // Appends the colon and pads to 26 characters, then adds one space. For example, "Code"
    // becomes "Code:" followed by 22 spaces, so its value starts 27 characters in. A label of 26
    // characters or more keeps only the single space.
    static std::string pad(std::string label)
    {
        label += ':';
        if (label.size() < 26)
            label.resize(26, ' ');
        return label + ' ';
    }
    std::ostream& out_;
};

// The hex shows the two's-complement bit pattern, so -1 is shown next to the hex of 0xFFFFFFFF.
std::string signedAndHex(std::int32_t value)
{
    return std::to_string(value) + " (" + hex(static_cast<std::uint32_t>(value)) + ")";
}

std::string unsignedAndHex(std::uint32_t value)
{
    return std::to_string(value) + " (" + hex(value) + ")";
}

// The time stamp counts microseconds from 1 January of year 0.
std::string timeStampText(std::uint64_t microseconds)
{
    using namespace std::chrono;
    // Splits the count into whole days and the remaining microseconds of the last day. For
    // example, 129,600,000,000 is day 1 plus 43,200 seconds, which prints as 0000-01-02 12:00:00.
    constexpr std::uint64_t kMicrosPerDay = 86'400'000'000ull;
    const std::uint64_t days = microseconds / kMicrosPerDay;
    // Beyond 366 × 20,000 = 7,320,000 days the value is shown only in hex. This keeps the int cast
    // and the calendar arithmetic within a range they can hold.
    if (days > 366ull * 20000)
        return hex(microseconds) + " (not a date)";
    const sys_days date = sys_days(year{0} / January / 1) + std::chrono::days(static_cast<int>(days));
    const year_month_day ymd(date);
    const std::uint64_t secondsOfDay = (microseconds % kMicrosPerDay) / 1'000'000;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(secondsOfDay / 3600), static_cast<unsigned>(secondsOfDay / 60 % 60),
                  static_cast<unsigned>(secondsOfDay % 60));
    return text;
}

struct NamedFlag {
    std::uint32_t bit;
    const char* name;
};

// The names of the single-bit flags that are set in `value`, in the order of `table`.
template <std::size_t N>
void appendSetFlags(std::string& text, std::uint32_t value, const std::array<NamedFlag, N>& table)
{
    // Flags are appended in table order, each as ", name", so the text reads as a comma-separated
    // list after the leading part.
    for (const NamedFlag& flag : table)
        if (value & flag.bit)
            text += std::string(", ") + flag.name;
}

// The flags both generations have.
constexpr std::array<NamedFlag, 2> kLoaderFlags = {{
    {flags::kNoCallEntryPoint, "Entry points are not called (0x2)"},
    {flags::kFixedAddressExe, "fixed address"},
}};

std::string flagsText(std::uint32_t value)
{
    static constexpr std::array<NamedFlag, 7> kPagingAndBuildFlags = {{
        {flags::kCodeUnpaged, "code unpaged"},
        {flags::kCodePaged, "code paged"},
        {flags::kNamedSymbolExports, "named-symbol exports"},
        {flags::kDebuggable, "debuggable"},
        {flags::kDataUnpaged, "data unpaged"},
        {flags::kDataPaged, "data paged"},
        {flags::kSmpSafe, "SMP safe"},
    }};
    // Leads with the hex word and DLL or EXE, which comes from a single bit. Then come the named
    // and multi-bit fields, in a fixed order.
    std::string text = hex32(value) + ":";
    text += (value & flags::kDll) ? " DLL" : " EXE";
    appendSetFlags(text, value, kLoaderFlags);
    const std::uint32_t abi = value & flags::kAbiMask;
    // Only ABI values 0 and kAbiEabi have names. Any other value is shown as the masked bits
    // shifted down by 3.
    text += abi == 0 ? ", ABI GCC98r2" : abi == flags::kAbiEabi ? ", ABI EABI" : ", ABI " + hex(abi >> 3);
    const std::uint32_t entryType = value & flags::kEntryPointTypeMask;
    // Entry type 0 is EKA1 and kEntryPointTypeEka2 is EKA2. Other values are shown shifted down by
    // 5.
    text += entryType == 0                            ? ", EKA1 entry"
            : entryType == flags::kEntryPointTypeEka2 ? ", EKA2 entry"
                                                      : ", entry type " + hex(entryType >> 5);
    appendSetFlags(text, value, kPagingAndBuildFlags);
    static const std::array<const char*, 4> kFloatingPoint = {"", ", VFPv2", ", VFPv3", ", VFPv3-D16"};
    const std::uint32_t fp = (value & flags::kFloatingPointMask) >> flags::kFloatingPointShift;
    // The floating-point field indexes a four-entry table, where 0 adds nothing. A value of 4 or
    // more is printed as a number.
    text += fp < kFloatingPoint.size() ? kFloatingPoint[fp] : ", floating point " + std::to_string(fp);
    const std::uint32_t format = headerFormatOf(value);
    text += format == kHeaderFormatV ? ", header V" : ", header format " + std::to_string(format);
    static const std::array<const char*, 3> kImportFormats = {", PE imports", ", ELF imports", ", PE2 imports"};
    const std::uint32_t imports = (value & flags::kImportFormatMask) >> flags::kImportFormatShift;
    // Import format values 0, 1 and 2 map to PE, ELF and PE2. Higher values are printed as a
    // number.
    text += imports < kImportFormats.size() ? kImportFormats[imports] : ", import format " + std::to_string(imports);
    return text;
}

// "ReadUserData WriteUserData", or "none"; bits without a name as "bit32" and so on.
std::string capabilityNames(std::uint32_t caps0, std::uint32_t caps1)
{
    // Joins the two words into one 64-bit set, with caps1 as the high half, so bit numbers run
    // from 0 to 63 across both. For example, bit 0 of caps1 is bit 32.
    const std::uint64_t set = (std::uint64_t{caps1} << 32) | caps0;
    std::string names;
    for (unsigned bit = 0; bit < 64; ++bit) {
        if (!(set & (std::uint64_t{1} << bit)))
            continue;
        // Puts a space before every name except the first.
        names += names.empty() ? "" : " ";
        const auto name = capabilityName(bit);
        // A set bit that capabilityName cannot name is shown as "bit" plus its number, so no set
        // bit is left out.
        names += name ? std::string(*name) : "bit" + std::to_string(bit);
    }
    return names.empty() ? "none" : names;
}

std::string capabilitiesText(std::uint32_t caps0, std::uint32_t caps1)
{
    const std::string names = capabilityNames(caps0, caps1);
    // Both raw words come first. The names follow a colon, or "(none)" when no bit is set.
    return hex32(caps0) + " " + hex32(caps1) + (names == "none" ? " (none)" : ": " + names);
}

std::string okOrBad(std::uint32_t stored, std::uint32_t computed)
{
    // Shows the stored value and judges it against the value computed from the fields, giving the
    // expected value when they differ.
    return hex32(stored) + (stored == computed ? " (ok)" : " (bad, should be " + hex32(computed) + ")");
}

// The sizes, addresses and offsets, which sit alike in both generations' headers.
void writeSizesAndPlaces(FieldWriter& w, const ImageHeader& h)
{
    w.heading("Sizes:");
    w.line("Header size (code offset)", unsignedAndHex(h.codeOffset));
    w.line("Uncompressed body", unsignedAndHex(h.uncompressedSize));
    w.line("Code", signedAndHex(h.codeSize));
    w.line("Text", signedAndHex(h.textSize));
    w.line("Data", signedAndHex(h.dataSize));
    w.line("Zero-initialised data", signedAndHex(h.bssSize));
    w.line("Heap minimum", signedAndHex(h.heapSizeMin));
    w.line("Heap maximum", signedAndHex(h.heapSizeMax));
    w.line("Stack", signedAndHex(h.stackSize));
    w.heading("Addresses and offsets:");
    w.line("Entry point", hex(h.entryPoint) + " (from the start of the code)");
    w.line("Code address", hex32(h.codeBase));
    w.line("Data address", hex32(h.dataBase));
    w.line("Data offset", hex(h.dataOffset));
    w.line("Import offset", hex(h.importOffset) + ", " + std::to_string(h.dllRefTableCount) + " DLLs");
    w.line("Code relocation offset", hex(h.codeRelocOffset));
    w.line("Data relocation offset", hex(h.dataRelocOffset));
    w.line("Export directory", hex(h.exportDirOffset) + ", " + std::to_string(h.exportDirCount) + " entries");
}

// The UIDs and the signature, laid out alike in every header format.
void writeUidsAndSignature(FieldWriter& w, const ImageHeader& h)
{
    // UID1 is matched against the DLL and EXE constants; anything else is marked unknown but still
    // shown.
    w.line("UID1", hex32(h.uid1) + (h.uid1 == L::kUid1Dll   ? " (DLL)"
                                    : h.uid1 == L::kUid1Exe ? " (EXE)"
                                                            : " (unknown)"));
    w.line("UID2", hex32(h.uid2));
    w.line("UID3", hex32(h.uid3));
    w.line("UID checksum", okOrBad(h.uidChecksum, uidChecksum(h.uid1, h.uid2, h.uid3)));
    w.line("Signature", h.signature == L::kSignatureEpoc ? "EPOC (ok)" : hex32(h.signature) + " (bad)");
}

void writeFields(FieldWriter& w, const ImageHeader& h, std::span<const std::uint8_t> file)
{
    w.heading("Header:");
    writeUidsAndSignature(w, h);
    // The CRC can be computed only when the header reaches past the CRC field and lies wholly
    // inside the file. For example, a codeOffset larger than the file size gives the "cannot be
    // checked" text instead of a wrong verdict.
    const bool headerInFile = h.codeOffset >= L::kHeaderCrc + 4 && h.codeOffset <= file.size();
    w.line("Header CRC", headerInFile ? okOrBad(h.headerCrc, headerCrc(file.first(h.codeOffset)))
                                      : hex32(h.headerCrc) + " (cannot be checked: the header size is wrong)");
    // The module version is the high 16 bits as major and the low 16 bits as minor. For example,
    // 0x000A0001 prints as "10.1".
    w.line("Module version", std::to_string(h.moduleVersion >> 16) + "." + std::to_string(h.moduleVersion & 0xFFFF) +
                                 " (" + hex32(h.moduleVersion) + ")");
    w.line("Compression", compressionName(h.compressionType) + " (" + hex32(h.compressionType) + ")");
    w.line("Tools version", std::to_string(h.toolsVersion.major) + "." + std::to_string(h.toolsVersion.minor) +
                                " build " + std::to_string(h.toolsVersion.build));
    w.line("Time stamp", timeStampText(h.timeStamp()));
    w.line("Flags", flagsText(h.flags));
    w.line("CPU", hex(h.cpuIdentifier) + " (" + cpu::name(h.cpuIdentifier) + ")");
    w.line("Process priority",
           std::to_string(h.processPriority) + " (" + std::string(priorityLabel(h.processPriority)) + ")");
    w.line("Secure ID", hex32(h.secureId));
    w.line("Vendor ID", hex32(h.vendorId));
    w.line("Capabilities", capabilitiesText(h.capabilities[0], h.capabilities[1]));
    writeSizesAndPlaces(w, h);
    w.line("Export description",
           "type " + std::to_string(h.exportDescType) + ", " + std::to_string(h.exportDescSize) + " bytes");
    w.line("Exception descriptor", h.exceptionDescriptor == 0 ? std::string("none") : hex(h.exceptionDescriptor));
}

void writeSecurity(FieldWriter& w, const ImageHeader& h)
{
    w.heading("Security:");
    w.line("Secure ID", hex32(h.secureId));
    w.line("Vendor ID", hex32(h.vendorId));
    w.line("Capabilities", capabilityNames(h.capabilities[0], h.capabilities[1]));
}

// Sixteen bytes a line: the offset from the start of the part, the bytes, and the printable ones.
// Made by hand in one buffer: a large code part has millions of lines.
void writeHex(FieldWriter& w, const std::string& title, std::span<const std::uint8_t> bytes)
{
    w.heading(title + " (" + std::to_string(bytes.size()) + " bytes):");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 128> line{};
    // Each pass writes one row of 16 bytes. The loop stops as soon as the stream fails, so a
    // broken output does not cost a pass over a large part.
    for (std::size_t at = 0; at < bytes.size() && w.good(); at += 16) {
        // The last row may hold fewer than 16 bytes.
        const auto row = bytes.subspan(at, std::min<std::size_t>(16, bytes.size() - at));
        // The offset takes 11 characters, which fits the 24-byte limit given here. A full row
        // comes to 80 characters, within the 128-byte buffer.
        char* end = line.data() + std::snprintf(line.data(), 24, "  %08zX ", at);
        for (std::size_t i = 0; i < 16; ++i) {
            *end++ = ' ';
            *end++ = i < row.size() ? kDigits[row[i] >> 4] : ' ';
            *end++ = i < row.size() ? kDigits[row[i] & 0xF] : ' ';
        }
        *end++ = ' ';
        *end++ = ' ';
        *end++ = '|';
        for (const std::uint8_t byte : row)
            *end++ = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        *end++ = '|';
        *end++ = '\n';
        w.write(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
    }
}

// `image` passed every check, so the offsets below lie inside the body.
void writeExports(FieldWriter& w, const Image& image)
{
    // The body starts at codeOffset in the file, so a file offset minus codeOffset gives the body
    // offset.
    const ImageHeader& h = image.header;
    w.heading("Exports (" + std::to_string(h.exportDirCount) + "):");
    const std::vector<bool> present = presentExports(h);
    const std::size_t start = h.exportDirOffset - h.codeOffset;
    // Ordinals are numbered from 1, and each entry is a 4-byte word. An index past the end of
    // `present` is treated as present.
    for (std::size_t i = 0; i < static_cast<std::size_t>(h.exportDirCount); ++i) {
        const std::string ordinal = "Ordinal " + std::to_string(i + 1);
        w.line(ordinal,
               i < present.size() && !present[i] ? std::string("absent") : hex32(readU32(image.body, start + 4 * i)));
    }
}

// Starts the walk 4 bytes into the import section. Each DLL block holds a name offset relative to
// the section and a count. PE and ELF blocks follow these with `count` 4-byte words. For example,
// an ELF image with DLLs of 3 and 2 imports has its blocks at section+4 and section+24.
void writeImports(FieldWriter& w, const Image& image)
{
    const ImageHeader& h = image.header;
    w.heading("Imports (" + std::to_string(h.dllRefTableCount) + " DLLs):");
    if (h.importOffset == 0)
        return;
    const std::size_t section = h.importOffset - h.codeOffset;
    const auto format = static_cast<ImportFormat>(h.importFormat());
    std::size_t block = section + 4;
    // For PE2 the ordinals are read from one table starting at textSize, and each DLL takes the
    // next `count` entries of it.
    std::size_t addressTable = static_cast<std::size_t>(h.textSize); // PE2 keeps the ordinals only there
    for (std::int32_t dll = 0; dll < h.dllRefTableCount; ++dll) {
        const std::size_t nameAt = section + readU32(image.body, block);
        const auto count = static_cast<std::size_t>(readI32(image.body, block + 4));
        const auto* nameStart = reinterpret_cast<const char*>(image.body.data() + nameAt);
        const auto* bodyEnd = reinterpret_cast<const char*>(image.body.data() + image.body.size());
        w.write("  ");
        // The DLL name runs up to its NUL, or to the end of the body if no NUL follows.
        w.write(std::string_view(nameStart, std::find(nameStart, bodyEnd, '\0')));
        w.write(" (" + std::to_string(count) + "):");
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t ordinal = 0;
            // In the ELF case, each listed word is itself a body offset, and the ordinal is the
            // low 16 bits of the word stored there.
            if (format == ImportFormat::ElfDerived) // the listed code word holds ordinal | addend << 16
                ordinal = readU32(image.body, readU32(image.body, block + 8 + 4 * i)) & 0xFFFF;
            else if (format == ImportFormat::PeDerived)
                ordinal = readU32(image.body, block + 8 + 4 * i);
            else
                ordinal = readU32(image.body, addressTable + 4 * i);
            w.write(" " + std::to_string(ordinal));
        }
        w.write("\n");
        if (format == ImportFormat::Pe2)
            addressTable += 4 * count;
        // PE2 blocks are 8 bytes long because their ordinals sit in the address table. The other
        // formats also carry 4 bytes per import.
        block += 8 + (format == ImportFormat::Pe2 ? 0 : 4 * count);
    }
}

void writeBodySections(FieldWriter& w, const Image& image, const DumpSections& sections)
{
    const ImageHeader& h = image.header;
    const std::span<const std::uint8_t> body(image.body);
    // Code is the first codeSize bytes of the body. A data offset of 0 means there is no data
    // section, which is shown as an empty part.
    if (sections.code)
        writeHex(w, "Code", body.first(static_cast<std::size_t>(h.codeSize)));
    if (sections.data)
        writeHex(w, "Data",
                 h.dataOffset == 0 ? body.first(0)
                                   : body.subspan(h.dataOffset - h.codeOffset, static_cast<std::size_t>(h.dataSize)));
    if (sections.exports)
        writeExports(w, image);
    if (sections.imports)
        writeImports(w, image);
}

// Older images get only the DLL/EXE word and the two loader flags. The ABI, entry-type, paging and
// format fields are not decoded for them.
std::string eka1FlagsText(std::uint32_t value)
{
    std::string text = hex32(value) + ":";
    text += (value & flags::kDll) ? " DLL" : " EXE";
    appendSetFlags(text, value, kLoaderFlags);
    return text;
}

// The header does not tell ARMI, ARM4 and THUMB builds apart: all say 0x2000.
std::string eka1CpuName(std::uint32_t id)
{
    return id == cpu::kArmV4 ? "ARM" : cpu::name(static_cast<std::uint16_t>(id));
}

// The fields of a pre-Symbian-9 header: no header CRC, module version or security settings; a CPU
// word, a code checksum, and a compression field only in format J. `codeSum` is what the code
// sums to, when the body could be decoded.
void writeEka1Fields(FieldWriter& w, const Eka1Header& e, std::optional<std::uint32_t> codeSum)
{
    const ImageHeader& h = e.common;
    w.heading("Header (pre-Symbian-9, EKA1):");
    writeUidsAndSignature(w, h);
    w.line("Header format", eka1FormatName(e.format) + (e.format == Eka1Format::J ? " (1)" : " (0)"));
    w.line("CPU", hex(e.cpu) + " (" + eka1CpuName(e.cpu) + ")");
    w.line("Code checksum", codeSum ? okOrBad(e.codeChecksum, *codeSum)
                                    : hex32(e.codeChecksum) + " (cannot be checked: the body is not readable)");
    if (e.format == Eka1Format::J)
        w.line("Compression", compressionName(h.compressionType) + " (" + hex32(h.compressionType) + ")");
    else
        w.line("Data checksum", hex32(e.dataChecksum));
    w.line("Tools version", std::to_string(h.toolsVersion.major) + "." + std::to_string(h.toolsVersion.minor) +
                                " build " + std::to_string(h.toolsVersion.build));
    w.line("Time stamp", timeStampText(h.timeStamp()));
    w.line("Flags", eka1FlagsText(h.flags));
    w.line("Process priority", std::to_string(e.priority) + " (" +
                                   std::string(priorityLabel(static_cast<std::uint16_t>(e.priority))) + ")");
    writeSizesAndPlaces(w, h);
}

// Runs the full EKA1 read first and keeps the failure text. The header part is then printed either
// way, from the validated header when reading succeeded, or parsed straight from the file when it
// failed.
DumpResult dumpEka1Image(std::span<const std::uint8_t> file, FieldWriter& w, const DumpSections& sections)
{
    DumpResult result;
    std::optional<Eka1Image> image;
    std::string failure;
    try {
        image = readEka1Image(file);
        result.valid = true;
    } catch (const Error& error) {
        // Tells an UnsupportedError apart from other errors so the caller can report the two
        // differently.
        result.unsupported = dynamic_cast<const UnsupportedError*>(&error) != nullptr;
        failure = error.what();
    }
    if (sections.header) {
        w.line("File size", std::to_string(file.size()) + " bytes");
        const Eka1Header header = image ? image->header : parseEka1Header(file);
        std::optional<std::uint32_t> codeSum;
        // The code checksum is computed only when the body was decoded, over its first codeSize
        // bytes.
        if (image)
            codeSum = eka1CodeChecksum(std::span(image->body).first(static_cast<std::size_t>(header.common.codeSize)));
        writeEka1Fields(w, header, codeSum);
    }
    if (sections.security)
        w.heading("Security: none (a pre-Symbian-9 image has no secure ID, vendor ID or capabilities)");
    // Body parts are dumped only for an image that passed, because their offsets are trusted only
    // then.
    if (!image) {
        w.heading("Verdict: not valid: " + failure);
        return result;
    }
    // Wraps the EKA1 result as an Image so the V body writers can be reused. The body and warnings
    // are moved, and the header bytes are left empty because writeBodySections does not read them.
    const Image shared{image->header.common, {}, std::move(image->body), std::move(image->warnings)};
    writeBodySections(w, shared, sections);
    w.heading("Verdict: valid image.");
    for (const std::string& warning : shared.warnings)
        w.heading("Warning: " + warning);
    return result;
}

} // namespace

// Recognises EKA1 images first, and only for files within the size limit. All other files go
// through the V path, whose header part is printed before the full validation decides the verdict.
DumpResult dumpImage(std::span<const std::uint8_t> file, std::ostream& out, const DumpSections& sections)
{
    FieldWriter w(out);
    if (file.size() <= kMaxImageFileSize && eka1HeaderFormat(file))
        return dumpEka1Image(file, w, sections);
    // parseHeaderFields is used only when the file is big enough and carries the EPOC signature
    // and header format V. Otherwise the header part is limited to the UIDs.
    const bool looksLikeV = file.size() >= L::kMinHeaderSize && file.size() <= kMaxImageFileSize &&
                            readU32(file, L::kSignature) == L::kSignatureEpoc &&
                            headerFormatOf(readU32(file, L::kFlags)) == kHeaderFormatV;
    if (sections.header) {
        w.line("File size", std::to_string(file.size()) + " bytes");
        if (looksLikeV) {
            writeFields(w, parseHeaderFields(file), file);
        } else if (file.size() >= L::kUidChecksum + 4) {
            // The UIDs and their checksum are laid out alike in every header format.
            const std::uint32_t uid1 = readU32(file, L::kUid1), uid2 = readU32(file, L::kUid2),
                                uid3 = readU32(file, L::kUid3);
            w.line("UIDs", hex32(uid1) + " " + hex32(uid2) + " " + hex32(uid3));
            w.line("UID checksum", okOrBad(readU32(file, L::kUidChecksum), uidChecksum(uid1, uid2, uid3)));
        }
    }
    // Security fields exist only in V headers, so this part is skipped for any other file.
    if (sections.security && looksLikeV)
        writeSecurity(w, parseHeaderFields(file));

    DumpResult result;
    try {
        // readImage repeats every check. Body sections are written only after it succeeds, so
        // their offsets have already been proven to lie inside the body.
        const Image image = readImage(file);
        result.valid = true;
        writeBodySections(w, image, sections);
        w.heading("Verdict: valid image.");
        for (const std::string& warning : image.warnings)
            w.heading("Warning: " + warning);
    } catch (const Error& error) {
        result.unsupported = dynamic_cast<const UnsupportedError*>(&error) != nullptr;
        w.heading(std::string("Verdict: not valid: ") + error.what());
    }
    return result;
}

Dump dumpImage(std::span<const std::uint8_t> file, const DumpSections& sections)
{
    std::ostringstream text;
    Dump dump;
    // Assigns only the DumpResult part of `dump` from the stream overload's result. The text is
    // then moved out of the string stream instead of copied.
    static_cast<DumpResult&>(dump) = dumpImage(file, text, sections);
    dump.text = std::move(text).str();
    return dump;
}

} // namespace e32
