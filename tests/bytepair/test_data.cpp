/*
 * Gives the bytepair tests their corpus files and synthetic bytes. Corpus lookups go through the
 * shared test support, and header fields are read with e32::readU32 at fixed offsets. hex and
 * fromHex turn byte vectors into readable text and back. No function keeps state, so they can be
 * called in any order.
 */
#include "test_data.h"

#include "e32/byte_io.h"
#include "support/corpus.h"
#include "support/files.h"

#include <random>
#include <sstream>

namespace bytepair_test {

std::filesystem::path corpusDir()
{
    return quarnel::test::corpusDir();
}

Bytes readFile(const std::filesystem::path& path)
{
    return quarnel::test::readBytes(path);
}

// Returns nullopt only when the corpus is absent. A corpus with no matching entry gives an empty
// vector instead.
std::optional<std::vector<BytePairImage>> bytePairImages()
{
    if (!quarnel::test::corpusAvailable())
        return std::nullopt;
    std::vector<BytePairImage> images;
    for (const quarnel::test::CorpusEntry& entry : quarnel::test::corpusEntries()) {
        if (entry.compression != "bytepair" || entry.headerFormat != 2)
            continue;
        BytePairImage image;
        image.name = entry.file;
        image.file = readFile(entry.path());
        // 0x80 bytes are needed for the last 4-byte read at 0x7C. Shorter files are still listed,
        // with all three fields left at 0.
        if (image.file.size() >= 0x80) {
            image.codeSize = e32::readU32(image.file, 0x30);
            image.codeOffset = e32::readU32(image.file, 0x64);
            image.uncompressedSize = e32::readU32(image.file, 0x7C);
        }
        images.push_back(std::move(image));
    }
    return images;
}

std::optional<Body> uncompressedBody(const std::string& relativePath)
{
    const auto path = quarnel::test::corpusFile(relativePath);
    if (!path)
        return std::nullopt;
    const Bytes file = readFile(*path);
    if (file.size() < 0x80)
        return std::nullopt;
    const std::size_t codeOffset = e32::readU32(file, 0x64);
    const std::size_t codeSize = e32::readU32(file, 0x30);
    // Written as a subtraction so that codeOffset + codeSize cannot overflow, and codeOffset is
    // checked first so that the subtraction cannot wrap. With a 1000-byte file, offset 900 and
    // size 200 give 200 > 100, so the result is nullopt.
    if (codeOffset > file.size() || codeSize > file.size() - codeOffset)
        return std::nullopt;
    Body body;
    body.code.assign(file.begin() + static_cast<std::ptrdiff_t>(codeOffset),
                     file.begin() + static_cast<std::ptrdiff_t>(codeOffset + codeSize));
    body.rest.assign(file.begin() + static_cast<std::ptrdiff_t>(codeOffset + codeSize), file.end());
    return body;
}

Bytes randomBytes(std::size_t size, std::uint32_t seed, unsigned alphabet)
{
    std::mt19937 generator(seed);
    // Values fall in 0..alphabet-1, so alphabet 4 gives only bytes 0 to 3. A given seed gives the
    // same bytes on each run with the same standard library.
    std::uniform_int_distribution<unsigned> pick(0, alphabet - 1);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(pick(generator));
    return bytes;
}

std::string hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Lower case, two digits per byte, single spaces between bytes: {0x0A, 0xFF} becomes "0a ff".
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

Bytes fromHex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    unsigned value = 0;
    // Reads whitespace-separated hex numbers until the first token that does not parse and keeps
    // the low byte of each, so it reads back what hex writes.
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

} // namespace bytepair_test
