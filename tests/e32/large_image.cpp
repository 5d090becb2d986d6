/*
 * Builds oversized test images from the fixture. It can pad the body with filler after all
 * sections, or pad it inside the code and shift the later section offsets. It can recompress the
 * padded image with the library's encoders, hand-write a deflate stream made mostly of 258-byte
 * zero runs, or forge a header that declares a huge body over a small stream. Each function
 * returns whole file bytes, from Fixture::bytes or from writeImage on a header taken back from a
 * valid image.
 */
#include "large_image.h"

#include "fixture.h"

#include "e32/body_codec.h"
#include "e32/byte_io.h"
#include "e32/checksums.h"
#include "e32/compression.h"
#include "e32/deflate/canonical_code.h"
#include "e32/deflate/code_length_table.h"
#include "e32/header_builder.h"
#include "e32/header_layout.h"
#include "e32/image.h"
#include "e32/validation.h"

#include <algorithm>
#include <span>

namespace e32::test {

namespace {

// `count` bytes of filler put into the body at `at`.
void insertFiller(std::vector<std::uint8_t>& body, std::size_t at, std::size_t count, Filler filler)
{
    std::vector<std::uint8_t> bytes(count, 0);
    // Zeros filler keeps the zero-initialised bytes as they are.
    if (filler == Filler::LowEntropy) {
        // An xorshift32 generator with a fixed seed gives the same bytes on every run. Keeping the
        // low 5 bits limits each byte to 0 through 31.
        std::uint32_t state = 2463534242u;
        for (std::uint8_t& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<std::uint8_t>(state & 0x1F);
        }
    }
    // Inserting rather than appending moves every later byte of the body along by count.
    body.insert(body.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

} // namespace

std::vector<std::uint8_t> largeImage(std::size_t bodySize, Filler filler)
{
    Fixture fixture;
    const std::size_t own = fixture.body.size();
    // When bodySize is not larger than the fixture's own body, the fixture is returned unchanged.
    if (bodySize > own) {
        insertFiller(fixture.body, own, bodySize - own, filler);
        fixture.header.uncompressedSize = static_cast<std::uint32_t>(fixture.body.size());
    }
    return fixture.bytes();
}

std::vector<std::uint8_t> largeCodeImage(std::size_t bodySize, Filler filler)
{
    Fixture fixture;
    const std::size_t own = fixture.body.size();
    if (bodySize > own) {
        // The filler goes at the end of the code; the sections after it move along.
        const auto extra = static_cast<std::uint32_t>((bodySize - own + 3) / 4 * 4);
        // The body starts with the code, so kCodeSize is the offset just past its end.
        insertFiller(fixture.body, Fixture::kCodeSize, extra, filler);
        ImageHeader& h = fixture.header;
        h.codeSize += static_cast<std::int32_t>(extra);
        // The text size grows with the code, because the filler lies inside it.
        h.textSize += static_cast<std::int32_t>(extra);
        // Every section placed after the code moves along by the same amount.
        for (std::uint32_t* offset : {&h.dataOffset, &h.importOffset, &h.codeRelocOffset, &h.dataRelocOffset})
            *offset += extra;
        h.uncompressedSize = static_cast<std::uint32_t>(fixture.body.size());
    }
    return fixture.bytes();
}

std::vector<std::uint8_t> largeImage(std::size_t bodySize, Filler filler, Compression form)
{
    const std::vector<std::uint8_t> plain = largeImage(bodySize, filler);
    if (form == Compression::None)
        return plain;
    const auto file = std::span<const std::uint8_t>(plain);
    // In the uncompressed file the body starts at kCodeOffset, so this span holds all sections and
    // the filler.
    const auto body = file.subspan(Fixture::kCodeOffset);
    // The header is parsed back from the plain file, so every field matches it before the
    // compression word and size are set.
    ImageHeader header = validateHeader(file).header;
    header.compressionType = compressionTypeValue(form);
    header.uncompressedSize = static_cast<std::uint32_t>(body.size());
    return writeImage(header, encodeBody(body, Fixture::kCodeSize, form));
}

std::vector<std::uint8_t> deflateBomb(std::uint32_t bodySize)
{
    using namespace e32::deflate;
    const Fixture fixture;
    const std::vector<std::uint8_t>& own = fixture.body; // ends in a zero, which the runs repeat
    // Counts the whole zero runs that fit after the fixture's body, and any remainder is dropped.
    // For example, a 100-byte body and a bodySize of 1000 give (1000 - 100) / 258 = 3 runs.
    const std::size_t runs = bodySize > own.size() ? (bodySize - own.size()) / kMaxMatch : 0;

    // Length 258 has a 1-bit code and distance 1 is the only distance; the literals and the end
    // take the other half of the code space.
    CodeLengths lengths{};
    // 255 literals of 9 bits and two symbols of 10 bits fill 255/512 + 2/1024 = 1/2 of the code
    // space. The 1-bit run symbol fills the other half, so the code is complete.
    std::fill_n(lengths.begin(), kLiteralCount, std::uint8_t{9});
    lengths[kLiteralCount - 1] = 10;
    lengths[kEndOfStream] = 10;
    const SchemeCode run = schemeEncode(kMaxMatch - kMinMatch);
    const unsigned runSymbol = kLiteralCount + run.code;
    lengths[runSymbol] = 1;
    // Index kLiteralLengthSymbols is the first distance symbol. It is the only one given a length,
    // so distance 1 is written as a single bit.
    lengths[kLiteralLengthSymbols] = 1;
    // Codes are worked out only for the literal and length symbols, and the lone distance is
    // written directly below.
    const std::vector<std::uint32_t> codes = canonicalCodes(std::span(lengths).first(kLiteralLengthSymbols));

    std::vector<std::uint8_t> stream;
    BitWriter writer(stream);
    writeCodeLengths(writer, lengths);
    // The fixture's body goes out as literals first. It ends in a zero, which the runs then copy
    // from distance 1.
    for (const std::uint8_t byte : own)
        writer.put(codes[byte], lengths[byte]);
    for (std::size_t i = 0; i < runs; ++i) {
        writer.put(codes[runSymbol], 1);
        writer.put(run.extraBits, run.extraBitCount);
        writer.put(0, 1); // distance 1
    }
    writer.put(codes[kEndOfStream], lengths[kEndOfStream]);
    writer.finishWithOnes();

    ImageHeader header = validateHeader(fixture.bytes()).header;
    header.compressionType = compressionTypeValue(Compression::Deflate);
    // The declared size equals exactly what the stream decodes to.
    header.uncompressedSize = static_cast<std::uint32_t>(own.size() + runs * kMaxMatch);
    return writeImage(header, stream);
}

std::vector<std::uint8_t> declaringImage(std::uint32_t declaredBodySize, Compression form)
{
    // The smallest image in the chosen form, whose real stream decodes to the fixture's body only.
    std::vector<std::uint8_t> file = largeImage(0, Filler::Zeros, form);
    std::span<std::uint8_t> header = std::span<std::uint8_t>(file).first(Fixture::kCodeOffset);
    writeU32(header, layout::kUncompressedSize, declaredBodySize);
    // The CRC is recomputed after the size is overwritten, so a reader stops at the declared size
    // rather than at a CRC mismatch.
    updateHeaderCrc(header);
    return file;
}

} // namespace e32::test
