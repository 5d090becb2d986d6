#include "test_data.h"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace bytepair_test {
namespace {

std::uint32_t u32At(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

} // namespace

std::filesystem::path corpusDir() { return QUARNEL_CORPUS_DIR; }

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<BytePairImage>> bytePairImages()
{
    std::ifstream manifest(corpusDir() / "MANIFEST.tsv");
    if (!manifest)
        return std::nullopt;
    std::vector<BytePairImage> images;
    std::string line;
    std::getline(manifest, line); // column names
    while (std::getline(manifest, line)) {
        const auto fields = splitTabs(line);
        if (fields.size() < 12 || fields[10] != "bytepair" || fields[11] != "2")
            continue;
        BytePairImage image;
        image.name = fields[0];
        image.file = readFile(corpusDir() / fields[0]);
        if (image.file.size() >= 0x80) {
            image.codeSize = u32At(image.file, 0x30);
            image.codeOffset = u32At(image.file, 0x64);
            image.uncompressedSize = u32At(image.file, 0x7C);
        }
        images.push_back(std::move(image));
    }
    return images;
}

std::optional<Body> uncompressedBody(const std::string& relativePath)
{
    const Bytes file = readFile(corpusDir() / relativePath);
    if (file.size() < 0x80)
        return std::nullopt;
    const std::size_t codeOffset = u32At(file, 0x64);
    const std::size_t codeSize = u32At(file, 0x30);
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
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

} // namespace bytepair_test
