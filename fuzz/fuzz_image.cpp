// Whole-file path: both dumps, the heap change and a compression change on arbitrary bytes. Only
// the library's own errors are expected; anything else (a crash, another exception) is a finding.
#include "e32/error.h"
#include "e32/operations.h"
#include "e32/sdk_dump.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const e32::Dump dump = e32::dumpImage(file);
    if (!dump.valid)
        return 0; // every operation validates first, and the dump has already walked that path
    // The SDK's dump walks the relocations, imports and exports of a valid image by itself.
    std::ostringstream sdkDump;
    e32::printDump(file, "image", e32::DumpSections{true, true, true, true, true, true}, sdkDump);
    try {
        e32::changeHeapSizes(file, 4096, 0x100000);
    } catch (const e32::Error&) {
    }
    // The last byte picks the target. Encoding dominates the time and the codecs have fuzz
    // targets of their own, so most inputs go the cheap way (to uncompressed), which still
    // checks the rewritten image as a whole.
    const std::uint8_t pick = data[size - 1] % 8;
    const auto target = pick == 0   ? e32::Compression::Deflate
                        : pick == 1 ? e32::Compression::BytePair
                                    : e32::Compression::None;
    try {
        e32::changeCompression(file, target);
    } catch (const e32::Error&) {
    }
    return 0;
}
