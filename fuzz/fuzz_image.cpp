// Whole-file path: the dump, the heap change and a compression change on arbitrary bytes. Only the
// library's own errors are expected; anything else (a crash, another exception) is a finding.
#include "e32/error.h"
#include "e32/operations.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const e32::Dump dump = e32::dumpImage(file);
    try {
        e32::changeHeapSizes(file, 4096, 0x100000);
    } catch (const e32::Error&) {
    }
    if (!dump.valid)
        return 0; // every operation validates first; the dump has already walked that path
    // Pick the target form from the input so all three get their share.
    const auto target = static_cast<e32::Compression>(data[size - 1] % 3);
    try {
        e32::changeCompression(file, target);
    } catch (const e32::Error&) {
    }
    return 0;
}
