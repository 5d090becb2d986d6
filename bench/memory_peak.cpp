// Peak memory of petran per operation, against the bound every operation must keep:
// peak RSS <= 3 x uncompressed body + 16 MiB. Each operation runs as its own process (the peak of
// a process is what a user's machine sees), writing to a separate output so the input stays.
//   memory_peak [CORPUS_DIR]     exit status 1 when any operation is over the bound or fails
// Measured too: a 63 MiB image, just under the size limit, and bombs that declare a 256 MiB body,
// which must be refused within 16 MiB.
#include "large_image.h"

#include "e32/byte_io.h"
#include "e32/header_layout.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using e32::Compression;
using e32::test::Filler;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readHeader(const fs::path& path)
{
    std::vector<std::uint8_t> header(e32::layout::kMinHeaderSize);
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    return header;
}

struct Peak {
    long kib = 0;
    int status = -1;
};

Peak runPetran(const std::vector<std::string>& args)
{
    std::fflush(stdout); // or the child would print what is buffered a second time
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(PETRAN_EXECUTABLE)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            ::_exit(127);
        ::execv(PETRAN_EXECUTABLE, argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return Peak{usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

fs::path largestCorpusImage(const fs::path& corpus)
{
    fs::path best;
    std::uintmax_t size = 0;
    if (!fs::is_directory(corpus))
        return best;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        if (entry.is_regular_file() && entry.path().filename() != "MANIFEST.tsv" && entry.file_size() > size) {
            size = entry.file_size();
            best = entry.path();
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path corpus = argc > 1 ? fs::path(argv[1]) : fs::path(QUARNEL_CORPUS_DIR);
    const fs::path work = fs::temp_directory_path() / ("memory_peak." + std::to_string(::getpid()));
    fs::create_directories(work);

    std::vector<fs::path> inputs;
    if (const fs::path largest = largestCorpusImage(corpus); !largest.empty()) {
        inputs.push_back(work / ("corpus-" + largest.filename().string()));
        fs::copy_file(largest, inputs.back());
    }
    // Made in a child process: a child's peak counts what it inherited before exec, so the
    // process that starts petran must stay small.
    constexpr std::size_t kLarge = 40u * 1024u * 1024u;
    const std::vector<std::pair<Compression, const char*>> large{{Compression::None, "40mib-none"},
                                                                 {Compression::Deflate, "40mib-deflate"},
                                                                 {Compression::BytePair, "40mib-bytepair"}};
    for (const auto& [form, name] : large)
        inputs.push_back(work / name);
    // Mostly code: the most that -dump prints for a body of this size.
    const fs::path largeCode = work / "40mib-code-none";
    inputs.push_back(largeCode);
    // Just under the size limit, uncompressed: the form with the highest peak per body byte.
    constexpr std::size_t kNearLimit = 63u * 1024u * 1024u;
    const fs::path nearLimit = work / "63mib-none";
    inputs.push_back(nearLimit);
    // Bombs: they declare the largest body the loader accepts and must be refused at once, the
    // one whose stream really holds it too.
    const fs::path bomb = work / "bomb-declares-256mib";
    const fs::path realBomb = work / "bomb-deflate-real-256mib";
    inputs.push_back(bomb);
    inputs.push_back(realBomb);
    if (const pid_t maker = ::fork(); maker == 0) {
        for (const auto& [form, name] : large)
            writeFile(work / name, e32::test::largeImage(kLarge, Filler::LowEntropy, form));
        writeFile(largeCode, e32::test::largeCodeImage(kLarge, Filler::LowEntropy));
        writeFile(nearLimit, e32::test::largeImage(kNearLimit, Filler::LowEntropy, Compression::None));
        writeFile(bomb, e32::test::declaringImage(268435299, Compression::Deflate));
        writeFile(realBomb, e32::test::deflateBomb(268435299));
        ::_exit(0);
    } else {
        int status = 0;
        ::waitpid(maker, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "memory_peak: cannot make the large images\n");
            return 2;
        }
    }

    const std::vector<std::pair<std::string, std::vector<std::string>>> operations{
        {"-dump", {"-dump"}},
        {"-heap", {"-heap", "4096", "1048576"}},
        {"-nocompress", {"-nocompress"}},
        {"-compress deflate", {"-compress", "-compressionmethod", "deflate"}},
        {"-compress bytepair", {"-compress", "-compressionmethod", "bytepair"}},
    };

    std::printf("%-40s %-20s %10s %10s %10s\n", "input", "operation", "body MiB", "peak MiB", "bound MiB");
    bool over = false;
    for (const fs::path& input : inputs) {
        const std::vector<std::uint8_t> header = readHeader(input);
        const double body = e32::readU32(header, e32::layout::kUncompressedSize);
        for (const auto& [name, args] : operations) {
            std::vector<std::string> command = args;
            command.push_back(input.string());
            if (name != "-dump")
                command.push_back((work / "out").string());
            const Peak peak = runPetran(command);
            const double peakMiB = static_cast<double>(peak.kib) / 1024.0;
            // A refused bomb may take no more than the fixed part of the bound; every operation
            // reports it as not handled (3).
            const bool isBomb = input == bomb || input == realBomb;
            const int expected = isBomb ? 3 : 0;
            const double bound = isBomb ? 16 : 3 * body / kMiB + 16;
            const bool fails = peak.status != expected || peakMiB > bound;
            over = over || fails;
            std::printf("%-40s %-20s %10.1f %10.1f %10.1f%s\n", input.filename().string().c_str(), name.c_str(),
                        body / kMiB, peakMiB, bound,
                        peak.status != expected ? "  FAILED (status)" : (peakMiB > bound ? "  OVER" : ""));
            std::fflush(stdout);
        }
    }
    fs::remove_all(work);
    return over ? 1 : 0;
}
