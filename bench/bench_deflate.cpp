// Speed of the deflate codec on the body of the largest corpus image, with zlib (level 6 and
// inflate) measured on the same data as a yardstick.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "e32/deflate/deflate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The body (everything after the header) of an uncompressed image of about 1 MB.
const Bytes& body()
{
    // Built once. It is empty when the file is missing, shorter than 0x9C bytes, or its code
    // offset lies past the end, and that emptiness makes haveBody skip every benchmark.
    static const Bytes data = [] {
        std::ifstream in(QUARNEL_CORPUS_DIR "/elf2e32_next/libcrypto-2.4.5.sym.dll", std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), {}};
        if (file.size() < 0x9C)
            return Bytes{};
        // A little-endian 32-bit read from 0x64. The top byte is widened to uint32_t before the
        // 24-bit shift so that the shift stays unsigned; bytes 00 10 00 00 give 0x1000.
        const std::uint32_t codeOffset =
            file[0x64] | (file[0x65] << 8) | (file[0x66] << 16) | (std::uint32_t{file[0x67]} << 24);
        // An offset equal to the file size gives an empty body, which counts as missing.
        return codeOffset <= file.size() ? Bytes(file.begin() + codeOffset, file.end()) : Bytes{};
    }();
    return data;
}

// On false the state is already marked skipped, and the caller must return before entering the
// timing loop.
bool haveBody(benchmark::State& state)
{
    if (body().empty()) {
        state.SkipWithError("the corpus image elf2e32_next/libcrypto-2.4.5.sym.dll is missing");
        return false;
    }
    return true;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body().size()));
}

void DeflateEncode(benchmark::State& state)
{
    if (!haveBody(state))
        return;
    // Keeps the last iteration's output length for the "compressed" counter, so the ratio can be
    // set beside zlib's.
    std::size_t size = 0;
    for (auto _ : state) {
        const Bytes encoded = e32::deflateEncode(body());
        size = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    state.counters["compressed"] = static_cast<double>(size);
    setBytes(state);
}
BENCHMARK(DeflateEncode)->Unit(benchmark::kMillisecond);

void DeflateDecode(benchmark::State& state)
{
    if (!haveBody(state))
        return;
    // Encoded once outside the loop so that only decoding is timed.
    const Bytes encoded = e32::deflateEncode(body());
    for (auto _ : state) {
        const e32::DeflateDecoded decoded = e32::deflateDecode(encoded, body().size());
        benchmark::DoNotOptimize(decoded.data.data());
    }
    setBytes(state);
}
BENCHMARK(DeflateDecode)->Unit(benchmark::kMillisecond);

void ZlibCompressLevel6(benchmark::State& state)
{
    if (!haveBody(state))
        return;
    // compressBound gives the largest output compress2 can produce for this input, so the buffer
    // is never too small.
    Bytes out(compressBound(static_cast<uLong>(body().size())));
    uLongf size = 0;
    for (auto _ : state) {
        // Reset on every iteration because compress2 replaces it with the length it wrote.
        size = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &size, body().data(), static_cast<uLong>(body().size()), 6) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["compressed"] = static_cast<double>(size);
    setBytes(state);
}
BENCHMARK(ZlibCompressLevel6)->Unit(benchmark::kMillisecond);

void ZlibUncompress(benchmark::State& state)
{
    if (!haveBody(state))
        return;
    Bytes compressed(compressBound(static_cast<uLong>(body().size())));
    uLongf compressedSize = static_cast<uLongf>(compressed.size());
    // Compressed once at level 6 before the loop. compressedSize is then the real stream length
    // passed to uncompress.
    compress2(compressed.data(), &compressedSize, body().data(), static_cast<uLong>(body().size()), 6);
    Bytes out(body().size());
    for (auto _ : state) {
        // Reset each time because uncompress overwrites it with the number of bytes produced.
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, compressed.data(), compressedSize) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);

} // namespace
