#pragma once
// The translator's operations on whole image files, as bytes in and bytes out. File handling
// (reading, the atomic rewrite) belongs to the caller.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace e32 {

enum class Compression { None, Deflate, BytePair };

// Files larger than this are refused before they are read whole.
inline constexpr std::size_t kMaxImageFileSize = 64u * 1024u * 1024u;

// What an operation produced: the new file, and notes for the user that did not stop it.
struct Rewritten {
    std::vector<std::uint8_t> file;
    std::vector<std::string> warnings;
};

// Each operation validates the whole input first and throws e32::Error (see error.h) with a
// message for the user when the input is not an image it can work on.

// Sets iHeapSizeMin and iHeapSizeMax (each 0 ... 0x7FFFFFFF, min <= max) and the header CRC;
// every other byte stays as it was.
Rewritten changeHeapSizes(std::span<const std::uint8_t> file, std::uint32_t heapMin, std::uint32_t heapMax);

// Decodes the body and writes it again in `target` form (also when the image already has that
// form), with a decode-and-compare check of the new encoding before anything is returned.
Rewritten changeCompression(std::span<const std::uint8_t> file, Compression target);

// The header fields in readable form and the verdict of the full validation. Never throws for a
// bad image: the problem is part of the text and `valid` is false.
struct Dump {
    std::string text;
    bool valid = false;
};
Dump dumpImage(std::span<const std::uint8_t> file);

} // namespace e32
