#pragma once
// The dump in the SDK's translator's own words, line for line, so scripts written against its
// output keep working. Our readable report (dumpImage in operations.h) says more; it stays the
// answer for images that translator refuses.
#include "e32/image.h"
#include "e32/operations.h"

#include <iosfwd>
#include <span>
#include <string_view>

namespace e32 {

// Writes the asked sections of a valid image as the SDK's translator prints them; `name` is the
// file as the command line gave it. The sections always come in the order h, s, c, d, e, i.
void writeSdkDump(const Image& image, std::string_view name, const DumpSections& sections, std::ostream& out);

// What petran prints for a dump: the SDK's dump for an image that passes every check, our readable
// report with its verdict for any other file. Never throws for a bad image.
DumpResult printDump(std::span<const std::uint8_t> file, std::string_view name, const DumpSections& sections,
                     std::ostream& out);

// The sections `petran FILE` prints: all but the capability names.
inline constexpr DumpSections kPlainDumpSections{true, false, true, true, true, true};

} // namespace e32
