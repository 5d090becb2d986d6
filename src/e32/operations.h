#pragma once
// The translator's operations on whole image files, as bytes in and bytes out. File handling
// (reading, the atomic rewrite) belongs to the caller.
#include "e32/compression.h"
#include "e32/header_edit.h"
#include "e32/limits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace e32 {

// What an operation produced: the new file, and notes for the user that did not stop it.
struct Rewritten {
    std::vector<std::uint8_t> file;
    std::vector<std::string> warnings;
};

// Each operation validates the whole input first and throws e32::Error (see error.h) with a
// message for the user when the input is not an image it can work on.

// Everything one rewrite changes: header settings, and the body's form when one is named (the
// image keeps its compression otherwise).
struct ImageChanges {
    HeaderChanges header;
    std::optional<Compression> compression;
};

// Makes all the changes in one rewrite (header settings in the order of
// applyHeaderChanges, then the body's form),
// then validates the result once. Without a new form the stored body bytes are copied as they are.
// A new form is decoded again and compared with the body before anything is returned.
Rewritten rewriteImage(std::span<const std::uint8_t> file, const ImageChanges& changes);

// Sets iHeapSizeMin and iHeapSizeMax (each 0 ... 0x7FFFFFFF, min <= max) and the header CRC;
// every other byte stays as it was.
Rewritten changeHeapSizes(std::span<const std::uint8_t> file, std::uint32_t heapMin, std::uint32_t heapMax);

// Decodes the body and writes it again in `target` form (also when the image already has that
// form), with a decode-and-compare check of the new encoding before anything is returned.
Rewritten changeCompression(std::span<const std::uint8_t> file, Compression target);

// What a dump prints, as the letters of -dump name them.
struct DumpSections {
    bool header = true;    // h: every header field
    bool security = false; // s: capabilities by name, secure ID, vendor ID
    bool code = false;     // c: the code part in hexadecimal
    bool data = false;     // d: the initialised data in hexadecimal
    bool exports = false;  // e: the export directory
    bool imports = false;  // i: the DLLs imported from and the ordinals
};

// What the full validation found. `unsupported`: not valid because the image is of a kind this tool
// does not handle (see UnsupportedError), such as one that declares a body above the size limit.
struct DumpResult {
    bool valid = false;
    bool unsupported = false;
};

// Writes the asked sections in readable form to `out` as they are made, then the verdict of the
// full validation, so a large image never has its whole text in memory. Never throws for a bad
// image: the problem is part of the text. Sections that need the body are printed only for a
// valid image.
DumpResult dumpImage(std::span<const std::uint8_t> file, std::ostream& out, const DumpSections& sections = {});

// The same text in a string, for small images and tests.
struct Dump : DumpResult {
    std::string text;
};
Dump dumpImage(std::span<const std::uint8_t> file, const DumpSections& sections = {});

} // namespace e32
