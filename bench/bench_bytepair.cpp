// Bytepair encoding and decoding of both blocks of the largest corpus image's body.
#include "e32/byte_io.h"
#include "e32/bytepair/bytepair.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The body split at the end of its code block: code holds codeSize bytes from codeOffset, and rest
// holds everything after them. loaded stays false with both vectors empty when the file is
// missing, too short, or its header points outside it.
struct Parts {
    Bytes code;
    Bytes rest;
    bool loaded = false;
};

// The body of an uncompressed image, split where the bytepair method splits it.
const Parts& libcryptoParts()
{
    // A function-local static, so the file is read once and both benchmarks share the result. A
    // missing file gives an empty stream and so an empty file, which the size check below turns
    // into an unloaded Parts.
    static const Parts parts = [] {
        Parts p;
        const auto path = std::filesystem::path(QUARNEL_CORPUS_DIR) / "elf2e32_next" / "libcrypto-2.4.5.sym.dll";
        std::ifstream in(path, std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Below 0x80 bytes the header fields read at 0x30 and 0x64 are not treated as present.
        if (file.size() < 0x80)
            return p;
        const std::size_t codeOffset = e32::readU32(file, 0x64);
        const std::size_t codeSize = e32::readU32(file, 0x30);
        // The size test is written as a subtraction so that it cannot overflow, and the offset
        // test before it keeps that subtraction from wrapping. For example, a 1000-byte file with
        // offset 900 and size 200 fails because 200 > 100.
        if (codeOffset > file.size() || codeSize > file.size() - codeOffset)
            return p;
        const auto codeStart = file.begin() + static_cast<std::ptrdiff_t>(codeOffset);
        p.code.assign(codeStart, codeStart + static_cast<std::ptrdiff_t>(codeSize));
        p.rest.assign(codeStart + static_cast<std::ptrdiff_t>(codeSize), file.end());
        p.loaded = true;
        return p;
    }();
    return parts;
}

void BM_BytePairEncodeLibcrypto(benchmark::State& state)
{
    const Parts& parts = libcryptoParts();
    if (!parts.loaded) {
        state.SkipWithError("corpus image elf2e32_next/libcrypto-2.4.5.sym.dll not found");
        return;
    }
    // Each block is encoded on its own, matching the split made above.
    for (auto _ : state) {
        auto code = e32::bytePairEncodeBlock(parts.code);
        auto rest = e32::bytePairEncodeBlock(parts.rest);
        benchmark::DoNotOptimize(code.data());
        benchmark::DoNotOptimize(rest.data());
    }
    // Counts uncompressed bytes, so the encode and decode rates share one base.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(parts.code.size() + parts.rest.size()));
}
BENCHMARK(BM_BytePairEncodeLibcrypto)->Unit(benchmark::kMillisecond);

void BM_BytePairDecodeLibcrypto(benchmark::State& state)
{
    const Parts& parts = libcryptoParts();
    if (!parts.loaded) {
        state.SkipWithError("corpus image elf2e32_next/libcrypto-2.4.5.sym.dll not found");
        return;
    }
    // Encoded once before the loop so that only decoding is timed. Each decode is given its
    // block's expected uncompressed size.
    const Bytes code = e32::bytePairEncodeBlock(parts.code);
    const Bytes rest = e32::bytePairEncodeBlock(parts.rest);
    for (auto _ : state) {
        auto codePart = e32::bytePairDecodeBlock(code, parts.code.size());
        auto restPart = e32::bytePairDecodeBlock(rest, parts.rest.size());
        benchmark::DoNotOptimize(codePart.data.data());
        benchmark::DoNotOptimize(restPart.data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(parts.code.size() + parts.rest.size()));
}
BENCHMARK(BM_BytePairDecodeLibcrypto)->Unit(benchmark::kMillisecond);

} // namespace
