// Another program, or another petran, working on the same file while petran runs: the newer
// file is never lost, runs on one file take turns, and what a killed run left is cleaned up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "e32/operations.h"
#include "fixture.h"
#include "large_image.h"
#include "paused_run.h"
#include "test_support.h"

namespace petran::test {
namespace {

namespace fs = std::filesystem;
using e32::Compression;

constexpr int kFileError = 4;

std::vector<std::uint8_t> image(Compression form)
{
    return e32::test::largeImage(64 * 1024, e32::test::Filler::LowEntropy, form);
}

TEST(ChangedDuringARun, TheNewerFileIsKeptAndTheRunFails)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const std::vector<std::uint8_t>& other)> change;
    };
    const Case cases[] = {
        {"replaced by a rename",
         [](const fs::path& file, const std::vector<std::uint8_t>& other) {
             writeBytes(file.string() + ".new", other);
             fs::rename(file.string() + ".new", file);
         }},
        {"written over in place",
         [](const fs::path& file, const std::vector<std::uint8_t>& other) { writeBytes(file, other); }},
        {"removed", [](const fs::path& file, const std::vector<std::uint8_t>&) { fs::remove(file); }},
    };
    const std::vector<std::uint8_t> other = image(Compression::Deflate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const fs::path file = folder / "image.dll";
        writeBytes(file, image(Compression::None));
        PausedRun run({"-compress", "-compressionmethod", "bytepair", file.string()});
        ASSERT_TRUE(run.waitUntilPaused()) << describe(run.finish());
        c.change(file, other);
        const auto changed = fs::exists(file) ? std::optional(snapshot(file)) : std::nullopt;
        run.resume();
        const ProcessResult result = run.finish();

        EXPECT_EQ(result.status, kFileError) << describe(result);
        EXPECT_NE(result.err.find("was changed by another program"), std::string::npos) << describe(result);
        if (changed) {
            const FileState after = snapshot(file);
            EXPECT_EQ(after.bytes, changed->bytes) << "the other program's file was replaced";
            EXPECT_EQ(after.modified, changed->modified);
        } else {
            EXPECT_FALSE(fs::exists(file)) << "a removed file came back";
        }
        EXPECT_TRUE(temporaries(folder).empty());
    }
}

TEST(ConcurrentRuns, TakeTurnsOnOneFile)
{
    ScratchFolder folder;
    const fs::path file = folder / "image.dll";
    const std::vector<std::uint8_t> original = image(Compression::None);
    writeBytes(file, original);

    PausedRun first({"-compress", "-compressionmethod", "deflate", file.string()});
    ASSERT_TRUE(first.waitUntilPaused()) << describe(first.finish());
    PausedRun second({"-compress", "-compressionmethod", "bytepair", file.string()}, false);
    // The second run has to wait for the first one's lock; without it, it would be done by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(second.running()) << "the second run did not wait for the first";
    first.resume();
    const ProcessResult firstResult = first.finish();
    const ProcessResult secondResult = second.finish();

    EXPECT_EQ(firstResult.status, 0) << describe(firstResult);
    EXPECT_EQ(secondResult.status, 0) << describe(secondResult);
    // Both changes happened, one after the other: the image ends in the second run's form.
    EXPECT_EQ(readBytes(file), image(Compression::BytePair));
    EXPECT_TRUE(temporaries(folder).empty());
}

TEST(KilledRun, ItsTemporaryFileIsRemovedByTheNextRun)
{
    ScratchFolder folder;
    const fs::path file = folder / "image.dll";
    writeBytes(file, image(Compression::None));
    const FileState before = snapshot(file);
    {
        PausedRun killed({"-compress", "-compressionmethod", "deflate", file.string()});
        ASSERT_TRUE(killed.waitUntilPaused()) << describe(killed.finish());
        killed.kill();
        const ProcessResult result = killed.finish();
        EXPECT_TRUE(PausedRun::endedByKill(result)) << describe(result);
    }
    ASSERT_EQ(temporaries(folder).size(), 1u) << "a kill -9 during the write leaves its new file";
    EXPECT_EQ(snapshot(file).bytes, before.bytes);

    const ProcessResult next =
        runProcess(PETRAN_EXECUTABLE, {"-compress", "-compressionmethod", "deflate", file.string()});
    EXPECT_EQ(next.status, 0) << describe(next);
    EXPECT_TRUE(temporaries(folder).empty()) << "the leftover of the killed run is still there";
    EXPECT_EQ(readBytes(file), image(Compression::Deflate));
}

TEST(KilledRun, ALiveRunsTemporaryFileIsNotTouched)
{
    ScratchFolder folder;
    const fs::path file = folder / "image.dll";
    const fs::path other = folder / "other.dll";
    writeBytes(file, image(Compression::None));
    writeBytes(other, image(Compression::None));
    PausedRun live({"-compress", "-compressionmethod", "deflate", file.string(), other.string()});
    ASSERT_TRUE(live.waitUntilPaused()) << describe(live.finish());
    ASSERT_EQ(temporaries(folder).size(), 1u);

    // A run on the same name through another path, e.g. a hard link, finds the live file locked.
    const ProcessResult dump = runProcess(PETRAN_EXECUTABLE, {"-dump", other.string()});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(temporaries(folder).size(), 1u);
    live.resume();
    EXPECT_EQ(live.finish().status, 0);
    EXPECT_EQ(readBytes(other), image(Compression::Deflate));
}

} // namespace
} // namespace petran::test
