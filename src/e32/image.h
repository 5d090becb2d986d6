#pragma once
// A whole image read from a file: the validated header, its bytes as found, and the uncompressed
// body.
#include "e32/header.h"
#include "e32/validation.h"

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

// readImage in two halves. readHeader: the size limit and the header rules. readBodyInto: the
// body decoded and appended to `body` (after a new header, say, so it is never copied), and the
// checks of its sections; returns every warning, the header's too.
ValidatedHeader readHeader(std::span<const std::uint8_t> file);
std::vector<std::string> readBodyInto(std::vector<std::uint8_t>& body, const ValidatedHeader& validated,
                                      std::span<const std::uint8_t> file);

// Every check of readImage without keeping the body: an uncompressed body is checked where it
// lies. The warnings are all of them.
ValidatedHeader checkImage(std::span<const std::uint8_t> file);

// The one way an image is written: the header model through the builder, with both checksums
// computed for its fields, followed by the body exactly as given (encoded as iCompressionType says).
std::vector<std::uint8_t> writeImage(ImageHeader header, std::span<const std::uint8_t> encodedBody);

} // namespace e32
