/*
 * Reads, checks and rewrites pre-Symbian-9 images. readEka1Image runs checkHeader (file size, UID
 * checksum, compression field, declared size, then section bounds), decodes or copies the body,
 * checks the sections in it and compares the code checksum, collecting soft problems as warnings.
 * rewriteEka1Image reads the image, refuses any setting or compression an EKA1 header cannot hold,
 * and patches only the changed header bytes. It then either keeps the stored body behind the new
 * header or re-encodes the body and reads the result back to verify it.
 */
#include "e32/eka1_image.h"

#include "e32/body_codec.h"
#include "e32/byte_io.h"
#include "e32/checksums.h"
#include "e32/deflate/deflate.h"
#include "e32/error.h"
#include "e32/header_layout.h"
#include "e32/header_rules.h"
#include "e32/limits.h"
#include "e32/section_checks.h"
#include "e32/text_format.h"
#include "e32/validation.h"

namespace e32 {
namespace {

namespace L = layout;

void append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

struct CheckedHeader {
    Eka1Header header;
    // Section bounds are measured against this value, not against the file's length.
    std::uint64_t imageSize = 0; // of the uncompressed image, header included
};

// A J image is deflated or not compressed at all; bytepair came with Symbian 9.
void checkCompressionField(const Eka1Header& e, std::span<const std::uint8_t> file)
{
    // The original format has no compression field: parseEka1Header left compressionType at 0, so
    // there is nothing to check.
    if (e.format == Eka1Format::Original)
        return;
    const std::uint32_t type = e.common.compressionType;
    if (type == L::kCompressionBytePair)
        throw UnsupportedError("The header says the body is compressed with bytepair, which came with Symbian 9: a "
                               "pre-Symbian-9 (EKA1) image is either deflated or not compressed.");
    if (type != L::kCompressionNone && type != L::kCompressionDeflate)
        throw UnsupportedError("The compression method (" + hex32(type) +
                               ") is unknown: a pre-Symbian-9 (EKA1) image is either deflated or not compressed.");
    // parseEka1Header skipped the size word for such a short file, so this is where the file is
    // refused.
    if (type == L::kCompressionDeflate && file.size() < L::kEka1CompressedHeaderSize)
        fail("The file is too short to hold the body size of a compressed image (" + std::to_string(file.size()) +
             " bytes).");
}

std::uint64_t uncompressedImageSize(const Eka1Header& e, std::span<const std::uint8_t> file)
{
    if (!e.isCompressed())
        return file.size();
    // The header counts as part of the image. A size word of 0x1000 gives 0x107C.
    const std::uint64_t declared = L::kEka1HeaderSize + std::uint64_t{e.common.uncompressedSize};
    // The loader's limit is tested first, so a size past it is reported as damage in the file
    // rather than as a limit of this tool.
    if (declared > kMaxUncompressedImageSize)
        fail("The declared uncompressed image size (" + std::to_string(declared) +
             " bytes) is larger than the loader allows (268435455).");
    if (declared > kMaxImageFileSize)
        throw UnsupportedError("The image is too large for this tool: uncompressed it takes " +
                               std::to_string(declared) + " bytes, and this tool handles at most " +
                               std::to_string(kMaxImageFileSize) + " bytes (64 MiB).");
    return declared;
}

CheckedHeader checkHeader(std::span<const std::uint8_t> file)
{
    // This is tested before any field is read, so no later size arithmetic sees a larger file.
    if (file.size() > kMaxImageFileSize)
        throw FormatError("The file is too large (" + std::to_string(file.size()) +
                          " bytes) to be a Symbian image; at most 64 MiB are accepted.");
    CheckedHeader result{parseEka1Header(file)};
    const Eka1Header& e = result.header;
    const ImageHeader& h = e.common;
    const std::uint32_t uidSum = uidChecksum(h.uid1, h.uid2, h.uid3);
    // A wrong UID checksum stops the read before any other field is judged.
    if (uidSum != h.uidChecksum)
        fail("The UID checksum is wrong (stored " + hex32(h.uidChecksum) + ", computed " + hex32(uidSum) +
             "): the header is damaged.");
    checkCompressionField(e, file);
    result.imageSize = uncompressedImageSize(e, file);
    checkImageKind(h);
    checkHeapAndStack(h);
    checkImportCount(h);
    // The alignment rules of the Symbian 9 loader are not known to hold for these images.
    const Bounds bounds{h.codeOffset, std::uint64_t{h.codeOffset} + static_cast<std::uint64_t>(h.codeSize),
                        result.imageSize, false};
    checkCodePart(h, bounds);
    checkTextSize(h);
    checkExportDirectory(h, bounds);
    checkDataSection(h, bounds);
    checkSectionStart("import section", h.importOffset, 4, bounds);
    checkSectionStart("code relocation section", h.codeRelocOffset, 8, bounds);
    checkSectionStart("data relocation section", h.dataRelocOffset, 8, bounds);
    return result;
}

std::span<const std::uint8_t> codeOf(const Eka1Image& image)
{
    return std::span(image.body).first(static_cast<std::size_t>(image.header.common.codeSize));
}

// The settings only a Symbian 9 header has.
void refuseSettingsTheHeaderLacks(const HeaderChanges& c)
{
    struct Missing {
        bool asked;
        const char* what;
    };
    // Each entry pairs whether a setting was asked for with what the header lacks. The first one
    // asked for is reported, and nothing is written.
    const Missing missing[] = {
        {c.secureId || c.vendorId || c.capabilities,
         "no secure ID, vendor ID or capabilities (platform security came with Symbian 9)"},
        {c.moduleVersion.has_value(), "no module version"},
        {c.codePaging || c.dataPaging, "no paging flags (demand paging came with Symbian 9)"},
        {c.floatingPoint.has_value(), "no floating-point field"},
        {c.debuggable, "no debuggable flag"},
        {c.smpSafe, "no SMP-safe flag"},
        {c.symbolLookup, "no symbol lookup flag"},
    };
    for (const Missing& m : missing)
        if (m.asked)
            throw RequestError(std::string("A pre-Symbian-9 (EKA1) header has ") + m.what +
                               ", so that setting cannot be changed; nothing was written.");
}

void refuseCompressionTheFormatLacks(Eka1Format format, std::optional<Compression> target)
{
    // Storing the body uncompressed is possible in both formats, so only a real compression is
    // tested.
    if (!target || *target == Compression::None)
        return;
    if (format == Eka1Format::Original)
        throw RequestError("This pre-Symbian-9 (EKA1) image has the original header format, which has no "
                           "compression field (its word at 0x1C is a data checksum), so it cannot be compressed; "
                           "nothing was written.");
    if (*target == Compression::BytePair)
        throw RequestError("Bytepair compression came with Symbian 9: a pre-Symbian-9 (EKA1) image can only be "
                           "deflated or stored uncompressed; nothing was written.");
}

// Each changed setting in its own bytes; the UID checksum follows the UIDs.
void writeChangedFields(std::span<std::uint8_t> header, const ImageHeader& before, const ImageHeader& after,
                        const HeaderChanges& c)
{
    // All three UIDs are rewritten with a freshly computed checksum, so the read-back check of the
    // UID checksum still passes.
    if (c.uid1 || c.uid2 || c.uid3) {
        writeU32(header, L::kUid1, after.uid1);
        writeU32(header, L::kUid2, after.uid2);
        writeU32(header, L::kUid3, after.uid3);
        writeU32(header, L::kUidChecksum, uidChecksum(after.uid1, after.uid2, after.uid3));
    }
    // The 16-bit priority is written as the whole u32 at 0x78, so its upper half becomes 0.
    if (c.priority && after.processPriority != before.processPriority)
        writeU32(header, L::kEka1Priority, after.processPriority);
    if (c.heap) {
        writeI32(header, L::kHeapSizeMin, after.heapSizeMin);
        writeI32(header, L::kHeapSizeMax, after.heapSizeMax);
    }
    if (c.stackSize)
        writeI32(header, L::kStackSize, after.stackSize);
    if (after.flags != before.flags)
        writeU32(header, L::kFlags, after.flags);
}

// The body in its new form behind `header`, read back with every check an input gets and
// compared with the body it came from, code checksum included.
std::vector<std::uint8_t> reencode(std::vector<std::uint8_t> header, Eka1Image& image, Compression target)
{
    const std::uint32_t typeValue = compressionTypeValue(target);
    // The original format has no field for the type, and refuseCompressionTheFormatLacks lets only
    // None through for it.
    if (image.header.format == Eka1Format::J)
        writeU32(header, L::kCompressionType, typeValue);
    std::vector<std::uint8_t> file = std::move(header);
    if (target == Compression::Deflate) {
        // This makes room for the size word after the 0x7C-byte header. The deflated stream is
        // appended after it.
        file.resize(L::kEka1CompressedHeaderSize);
        writeU32(file, L::kEka1UncompressedSize, static_cast<std::uint32_t>(image.body.size()));
        deflateEncodeInto(file, image.body);
    } else {
        file.reserve(file.size() + image.body.size());
        file.insert(file.end(), image.body.begin(), image.body.end());
    }
    // The digest and the code checksum are taken now, because the body is freed on the next line.
    const BodyDigest original = digestOf(image.body);
    const std::uint32_t codeSum = eka1CodeChecksum(codeOf(image));
    // Freeing the body keeps the old and the new image from being held in memory at once. The
    // caller does not use image.body after this.
    std::vector<std::uint8_t>().swap(image.body);
    try {
        // Reading the new file back runs every check an input gets. Any Error from it is reported
        // as the tool's own fault.
        const Eka1Image written = readEka1Image(file);
        if (!(digestOf(written.body) == original))
            throw FormatError("the body decodes to different bytes");
        if (eka1CodeChecksum(codeOf(written)) != codeSum)
            throw FormatError("the decoded code has a different checksum");
    } catch (const Error& error) {
        throw Error("The " + compressionName(typeValue) + " encoding failed its own check, so nothing was written (" +
                    error.what() + "). This is a fault of the tool, not of the file.");
    }
    return file;
}

} // namespace

Eka1Image readEka1Image(std::span<const std::uint8_t> file)
{
    // checkHeader throws on fatal faults. Later problems only add warnings.
    const CheckedHeader checked = checkHeader(file);
    Eka1Image image{checked.header, {}, {}};
    const ImageHeader& h = image.header.common;
    if (image.header.isCompressed()) {
        // The codec reads the stream from the stored header's end, 4 bytes past iCodeOffset.
        ImageHeader stored = h;
        // The codec's stream then starts at 0x80, after the size word.
        stored.codeOffset = static_cast<std::uint32_t>(L::kEka1CompressedHeaderSize);
        append(image.warnings, decodeBodyInto(image.body, stored, file));
    } else {
        const auto body = file.subspan(L::kEka1HeaderSize);
        image.body.assign(body.begin(), body.end());
    }
    // The export directory of these images holds offsets from the start of the code (in every real
    // one), where a Symbian 9 image holds addresses.
    ImageHeader relative = h;
    // With a code base of 0, the export offsets are checked as addresses relative to the code.
    relative.codeBase = 0;
    append(image.warnings, checkSections(relative, image.body));
    const std::uint32_t codeSum = eka1CodeChecksum(codeOf(image));
    // A wrong code checksum is only reported, and the image is still read.
    if (codeSum != image.header.codeChecksum)
        image.warnings.push_back("The code checksum (iCheckSumCode " + hex32(image.header.codeChecksum) +
                                 ") does not match the code, which sums to " + hex32(codeSum) +
                                 "; it is kept as it is.");
    return image;
}

Rewritten rewriteEka1Image(std::span<const std::uint8_t> file, const ImageChanges& changes)
{
    Eka1Image image = readEka1Image(file);
    refuseSettingsTheHeaderLacks(changes.header);
    refuseCompressionTheFormatLacks(image.header.format, changes.compression);
    // The reading warnings are moved out here. The body and header in `image` are still needed by
    // reencode.
    Rewritten result{{}, std::move(image.warnings)};
    ImageHeader edited = image.header.common;
    append(result.warnings, applyHeaderChanges(edited, changes.header));

    // Only the 0x7C-byte header is copied, without the size word of a compressed J file. The kept
    // path re-adds it from the file, and reencode writes a new one.
    std::vector<std::uint8_t> header(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(L::kEka1HeaderSize));
    writeChangedFields(header, image.header.common, edited, changes.header);
    // When settings change together with a compression, the new header is first checked with the
    // old body, so a bad setting is refused before any re-encoding.
    if (!changes.compression || changes.header.any()) {
        // The stored body is kept as it is behind the new header.
        std::vector<std::uint8_t> kept = header;
        kept.insert(kept.end(), file.begin() + static_cast<std::ptrdiff_t>(L::kEka1HeaderSize), file.end());
        checkChangedHeader(kept, checkHeader);
        if (!changes.compression) {
            result.file = std::move(kept);
            return result;
        }
    }
    // This is reached only when a compression was asked for.
    result.file = reencode(std::move(header), image, *changes.compression);
    return result;
}

} // namespace e32
