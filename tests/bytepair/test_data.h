#pragma once
// Inputs shared by the bytepair tests: real images from the corpus and reproducible synthetic data.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bytepair_test {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path corpusDir();
Bytes readFile(const std::filesystem::path& path);

// A header-format-2 image the manifest lists as bytepair-compressed, with the three header fields
// that place its blocks.
struct BytePairImage {
    std::string name; // as in the manifest
    Bytes file;
    std::uint32_t codeOffset = 0;
    std::uint32_t codeSize = 0;
    std::uint32_t uncompressedSize = 0;
};

// nullopt when the corpus is absent.
std::optional<std::vector<BytePairImage>> bytePairImages();

// The body of an uncompressed image: its code part and the rest.
struct Body {
    Bytes code;
    Bytes rest;
};
std::optional<Body> uncompressedBody(const std::string& relativePath);

// Deterministic pseudo-random bytes drawn from the first `alphabet` byte values.
Bytes randomBytes(std::size_t size, std::uint32_t seed, unsigned alphabet = 256);

std::string hex(const Bytes& bytes);
Bytes fromHex(const std::string& text);

} // namespace bytepair_test
