#pragma once
// Single header rules, shared by the Symbian 9 (V) validation and the pre-Symbian-9 (EKA1) one.
// Each throws FormatError with a message for the user when the rule is broken.
#include "e32/header.h"

#include <cstdint>

namespace e32 {

// Where the parts of the uncompressed image may lie. `arm` turns on the alignment rules of the
// Symbian 9 loader for ARM images.
struct Bounds {
    std::uint64_t codeStart;
    std::uint64_t codeEnd;
    std::uint64_t imageSize;
    bool arm;
};

void checkImageKind(const ImageHeader& h);
void checkCpuConventions(const ImageHeader& h);
void checkHeapAndStack(const ImageHeader& h);
void checkEntryPointAndBases(const ImageHeader& h);
void checkImportCount(const ImageHeader& h);
void checkCodePart(const ImageHeader& h, const Bounds& b);
void checkDataSection(const ImageHeader& h, const Bounds& b);
void checkExportDirectory(const ImageHeader& h, const Bounds& b);
void checkTextSize(const ImageHeader& h);
// An optional section (offset 0 = absent) with `headerBytes` of its own header.
void checkSectionStart(const char* what, std::uint32_t offset, std::uint64_t headerBytes, const Bounds& b);

} // namespace e32
