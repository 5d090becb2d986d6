#pragma once
// A whole image read from a file: the validated header, its bytes as found, and the uncompressed
// body.
#include "e32/header.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace e32 {

struct Image {
    ImageHeader header;
    std::vector<std::uint8_t> headerBytes; // the first iCodeOffset bytes of the file, verbatim
    std::vector<std::uint8_t> body;        // uncompressed
    std::vector<std::string> warnings;     // problems that do not stop the image from being used
};

// Reads and fully validates an image: the size limit, the header rules, decoding of the body and
// the checks of its sections. Throws e32::Error with a message for the user at the first problem.
Image readImage(std::span<const std::uint8_t> file);

// Sets iCompressionType and iUncompressedSize in a header and recomputes its CRC.
void setBodyFields(std::span<std::uint8_t> header, std::uint32_t compressionType, std::size_t uncompressedBodySize);

// Header and body laid end to end with iCompressionType and iUncompressedSize set for `encodedBody`
// and the header CRC recomputed; nothing else in the header changes.
std::vector<std::uint8_t> assembleImage(std::span<const std::uint8_t> headerBytes, std::uint32_t compressionType,
                                        std::size_t uncompressedBodySize, std::span<const std::uint8_t> encodedBody);

} // namespace e32
