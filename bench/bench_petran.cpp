// CPU time (user + system) of whole petran runs, as a user pays them: reading, validating,
// decoding, encoding, the read-back check, the write with its fsync and the rename. Each iteration
// copies the input to a scratch file and runs petran on it as a child process; the iteration's
// time is the child's CPU time from wait4, so the other programs sharing the machine do not count.
// Operations: decompressing (-nocompress) the largest corpus image and 40 MiB images stored with
// each method, and compressing their uncompressed forms with each method.
//   bench --benchmark_filter=Petran --benchmark_repetitions=9 --benchmark_report_aggregates_only
// QUARNEL_BENCH_PETRAN=PATH measures another petran build instead of the one built beside it.
// QUARNEL_BENCH_BASELINE=PATH runs that build too, in turn with the measured one on the same input
// in every iteration, and reports its time (base_ms) and the ratio of the two (vs_base): the
// machine's load then moves both alike.
#include "large_image.h"

#include "e32/operations.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using e32::Compression;
using Bytes = std::vector<std::uint8_t>;

namespace {

const fs::path& workFolder()
{
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("bench_petran." + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// Removes the scratch folder when the benchmark program ends.
struct WorkFolderRemover {
    ~WorkFolderRemover()
    {
        std::error_code ignored;
        fs::remove_all(workFolder(), ignored);
    }
} gRemover;

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes corpusImage()
{
    std::ifstream in(fs::path(QUARNEL_CORPUS_DIR) / "elf2e32_next" / "libcrypto-2.4.5.sym.dll", std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The input file for a case, made once; empty when the corpus is missing.
fs::path input(const std::string& source, Compression form)
{
    static std::map<std::pair<std::string, Compression>, fs::path> made;
    const auto key = std::make_pair(source, form);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    Bytes image;
    if (source == "corpus") {
        const Bytes plain = corpusImage();
        if (!plain.empty())
            image = e32::changeCompression(plain, form).file;
    } else {
        image = e32::test::largeImage(40u * 1024u * 1024u, e32::test::Filler::LowEntropy, form);
    }
    fs::path path;
    if (!image.empty()) {
        path = workFolder() / (source + "-" + std::to_string(static_cast<int>(form)));
        writeFile(path, image);
    }
    return made[key] = path;
}

struct ChildCost {
    double user = 0;
    double system = 0;
    int status = -1;
};

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The petran built with the benchmark, or another build (an older one, to compare) named by
// QUARNEL_BENCH_PETRAN.
const char* petranProgram()
{
    const char* other = std::getenv("QUARNEL_BENCH_PETRAN");
    return other != nullptr && *other != '\0' ? other : PETRAN_EXECUTABLE;
}

// The build to compare with, or null.
const char* baselineProgram()
{
    const char* other = std::getenv("QUARNEL_BENCH_BASELINE");
    return other != nullptr && *other != '\0' ? other : nullptr;
}

ChildCost runPetran(const char* program, const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn does not copy this (possibly large) process, so the child pays only for petran.
    pid_t child = -1;
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return {};
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    return ChildCost{seconds(usage.ru_utime), seconds(usage.ru_stime), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Runs `program` with `options` on a fresh copy of `from` (the copy is not in the child's time,
// the only time reported); false if it failed.
bool runOnCopy(benchmark::State& state, const char* program, const std::vector<std::string>& options,
               const fs::path& from, ChildCost& cost)
{
    const fs::path target = workFolder() / "target";
    fs::copy_file(from, target, fs::copy_options::overwrite_existing);
    std::vector<std::string> args = options;
    args.push_back(target.string());
    cost = runPetran(program, args);
    if (cost.status != 0) {
        state.SkipWithError((std::string(program) + " failed").c_str());
        return false;
    }
    return true;
}

void PetranRun(benchmark::State& state, const std::string& source, Compression form,
               const std::vector<std::string>& options)
{
    const fs::path from = input(source, form);
    if (from.empty()) {
        state.SkipWithError("the corpus image elf2e32_next/libcrypto-2.4.5.sym.dll is missing");
        return;
    }
    const char* baseline = baselineProgram();
    double user = 0;
    double system = 0;
    double base = 0;
    for (auto _ : state) {
        ChildCost cost;
        if (!runOnCopy(state, petranProgram(), options, from, cost))
            return;
        if (baseline != nullptr) {
            ChildCost baseCost;
            if (!runOnCopy(state, baseline, options, from, baseCost))
                return;
            base += baseCost.user + baseCost.system;
        }
        state.SetIterationTime(cost.user + cost.system);
        user += cost.user;
        system += cost.system;
    }
    state.counters["user_ms"] = benchmark::Counter(user * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["sys_ms"] = benchmark::Counter(system * 1e3, benchmark::Counter::kAvgIterations);
    if (baseline != nullptr && base > 0) {
        state.counters["base_ms"] = benchmark::Counter(base * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["vs_base"] = (user + system) / base;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(from)));
}

struct RunCase {
    const char* name;
    const char* source; // "corpus" or "40mib"
    Compression form;   // of the input
    std::vector<std::string> options;
    int iterations;
};

// The reported time is the child's CPU time (manual time), not the wall clock.
const bool gRegistered = [] {
    const std::vector<std::string> decompress{"-nocompress"};
    const std::vector<std::string> deflate{"-compress", "-compressionmethod", "deflate"};
    const std::vector<std::string> bytePair{"-compress", "-compressionmethod", "bytepair"};
    const RunCase cases[] = {
        {"nocompress_corpus_bytepair", "corpus", Compression::BytePair, decompress, 20},
        {"nocompress_corpus_deflate", "corpus", Compression::Deflate, decompress, 20},
        {"deflate_corpus", "corpus", Compression::None, deflate, 10},
        {"bytepair_corpus", "corpus", Compression::None, bytePair, 10},
        {"nocompress_40mib_bytepair", "40mib", Compression::BytePair, decompress, 3},
        {"nocompress_40mib_deflate", "40mib", Compression::Deflate, decompress, 3},
        {"deflate_40mib", "40mib", Compression::None, deflate, 2},
        {"bytepair_40mib", "40mib", Compression::None, bytePair, 2},
    };
    for (const RunCase& c : cases)
        benchmark::RegisterBenchmark((std::string("PetranRun/") + c.name).c_str(), PetranRun, std::string(c.source),
                                     c.form, c.options)
            ->UseManualTime()
            ->Iterations(c.iterations)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
