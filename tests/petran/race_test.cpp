// Another program, or another petran, working on the same file while petran runs: the newer
// file is never lost, runs on one file take turns, and what a killed run left is cleaned up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32
using Owner = int; // Windows' owners are in access lists, which a rewrite keeps anyway
Owner ownerOf(const fs::path&)
{
    return 0;
}
#else
using Owner = std::pair<uid_t, gid_t>;
Owner ownerOf(const fs::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? Owner{status.st_uid, status.st_gid} : Owner{};
}
#endif

std::vector<std::uint8_t> image(Compression form)
{
    return e32::test::largeImage(64 * 1024, e32::test::Filler::LowEntropy, form);
}

// Another program's change to the file while a run is paused.
struct Change {
    const char* name;
    std::function<void(const fs::path& file, const std::vector<std::uint8_t>& other)> make;
};

// The run fails and the file stays as the other program left it: its bytes, time, permissions
// and owner.
void expectTheNewerFileKept(const Change& change, const Pause& where = TestPause::BeforeReplace)
{
    SCOPED_TRACE(change.name);
    ScratchFolder folder;
    const fs::path file = folder / "image.dll";
    writeBytes(file, image(Compression::None));
    fs::permissions(file, fs::perms(0644));
    PausedRun run({"-compress", "-compressionmethod", "bytepair", file.string()}, where);
    ASSERT_TRUE(run.waitUntilPaused()) << describe(run.finish());
    change.make(file, image(Compression::Deflate));
    const auto changed = fs::exists(file) ? std::optional(snapshot(file)) : std::nullopt;
    const Owner changedOwner = ownerOf(file);
    run.resume();
    const ProcessResult result = run.finish();

    EXPECT_EQ(result.status, kFileError) << describe(result);
    EXPECT_NE(result.err.find("was changed by another program"), std::string::npos) << describe(result);
    if (changed) {
        const FileState after = snapshot(file);
        EXPECT_EQ(after.bytes, changed->bytes) << "the other program's file was replaced";
        EXPECT_EQ(after.modified, changed->modified);
        EXPECT_EQ(after.mode, changed->mode) << "the other program's permissions were undone";
        EXPECT_EQ(ownerOf(file), changedOwner) << "the other program's owner was undone";
    } else {
        EXPECT_FALSE(fs::exists(file)) << "a removed file came back";
    }
    EXPECT_TRUE(temporaries(folder).empty());
}

TEST(ChangedDuringARun, TheNewerFileIsKeptAndTheRunFails)
{
    const Change changes[] = {
        {"replaced by a rename",
         [](const fs::path& file, const std::vector<std::uint8_t>& other) {
             writeBytes(file.string() + ".new", other);
             fs::rename(file.string() + ".new", file);
         }},
        {"written over in place",
         [](const fs::path& file, const std::vector<std::uint8_t>& other) { writeBytes(file, other); }},
        {"removed", [](const fs::path& file, const std::vector<std::uint8_t>&) { fs::remove(file); }},
#ifndef _WIN32
        // The new file would take the permissions read before the write.
        {"given other permissions",
         [](const fs::path& file, const std::vector<std::uint8_t>&) { fs::permissions(file, fs::perms(0600)); }},
#endif
    };
    for (const Change& change : changes)
        expectTheNewerFileKept(change);
}

TEST(ChangedDuringARun, AReplacementAfterTheLastCheckIsKeptAndTheRunFails)
{
#ifdef _WIN32
    GTEST_SKIP() << "a run can only be paused just before its rename on POSIX";
#endif
    // Paused after the last check, just before the rename: what lands then must survive too.
    expectTheNewerFileKept({"replaced by a rename just before petran's rename",
                            [](const fs::path& file, const std::vector<std::uint8_t>& other) {
                                writeBytes(file.string() + ".new", other);
                                fs::rename(file.string() + ".new", file);
                            }},
                           TestPause::InRename);
}

// Another program's file lands just before the rename and is found after the swap, but can't be
// swapped back: the swap back fails (here the name has gone meanwhile), or the run is killed
// between the two swaps. That file is then the only copy of the other program's work: it keeps a
// name of its own, which no later run takes for a leftover, and the message says where it is.
TEST(ChangedDuringARun, AFileThatCannotBeSwappedBackIsKept)
{
#ifdef _WIN32
    GTEST_SKIP() << "names are swapped only on Linux";
#else
    struct Case {
        const char* name;
        bool killed; // otherwise the swap back fails and the run says where the file is
    };
    for (const Case& each : {Case{"the swap back fails", false}, Case{"killed between the swaps", true}}) {
        SCOPED_TRACE(each.name);
        ScratchFolder folder;
        const fs::path file = folder / "image.dll";
        writeBytes(file, image(Compression::None));
        PausedRun run({"-compress", "-compressionmethod", "bytepair", file.string()},
                      {TestPause::InRename, TestPause::SwapBack});
        ASSERT_TRUE(run.waitUntilPaused()) << describe(run.finish());
        // Unlike anything petran makes here.
        const std::vector<std::uint8_t> other =
            e32::test::largeImage(32 * 1024, e32::test::Filler::LowEntropy, Compression::Deflate);
        writeBytes(file.string() + ".new", other);
        fs::rename(file.string() + ".new", file);
        run.resume();
        if (!run.waitUntilPaused()) {
            const ProcessResult result = run.finish();
            if (result.err.find("was changed by another program") != std::string::npos)
                GTEST_SKIP() << "this file system can't swap names: " << describe(result);
            FAIL() << describe(result);
        }
        std::string said;
        if (each.killed) {
            run.kill();
            EXPECT_TRUE(PausedRun::endedByKill(run.finish()));
        } else {
            fs::remove(file);
            run.resume();
            const ProcessResult result = run.finish();
            EXPECT_EQ(result.status, kFileError) << describe(result);
            said = result.err;
            writeBytes(file, image(Compression::None));
        }
        // A later run on the same name, which removes what killed runs left.
        const ProcessResult next =
            runProcess(PETRAN_EXECUTABLE, {"-compress", "-compressionmethod", "deflate", file.string()});
        EXPECT_EQ(next.status, 0) << describe(next);
        EXPECT_EQ(next.err.find("removed"), std::string::npos) << describe(next);

        std::optional<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (readBytes(entry.path()) == other)
                kept = entry.path();
        ASSERT_TRUE(kept) << "the other program's file was lost";
        EXPECT_TRUE(temporaries(folder).empty()) << "kept under a temporary name";
        if (!each.killed) {
            EXPECT_NE(said.find("kept as \"" + kept->string() + "\""), std::string::npos) << said;
        }
    }
#endif
}

TEST(ChangedDuringARun, AnOwnerChangeIsKeptAndTheRunFails)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Windows file's owner is in its access list, which the replacement keeps anyway";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another owner";
    expectTheNewerFileKept({"given to another owner", [](const fs::path& file, const std::vector<std::uint8_t>&) {
                                ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
                            }});
#endif
}

TEST(FolderChangedDuringARun, TheNewFileIsRemovedFromTheFolderItWasMadeIn)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not rename a folder that holds an open file";
#endif
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "a link to the folder pointed elsewhere" : "the folder renamed");
        ScratchFolder folder;
        const fs::path made = folder / "a";
        fs::create_directory(made);
        fs::create_directory(folder / "b");
        writeBytes(made / "image.dll", image(Compression::None));
        const FileState before = snapshot(made / "image.dll");
        fs::path named = made / "image.dll";
        if (throughLink) {
            fs::create_directory_symlink("a", folder / "link");
            named = folder / "link" / "image.dll";
        }
        PausedRun run({"-compress", "-compressionmethod", "bytepair", named.string()});
        ASSERT_TRUE(run.waitUntilPaused()) << describe(run.finish());
        ASSERT_EQ(temporaries(made).size(), 1u);
        fs::path madeNow = made;
        if (throughLink) {
            fs::remove(folder / "link");
            fs::create_directory_symlink("b", folder / "link");
        } else {
            madeNow = folder / "moved";
            fs::rename(made, madeNow);
        }
        run.resume();
        const ProcessResult result = run.finish();

        EXPECT_EQ(result.status, kFileError) << describe(result);
        EXPECT_NE(result.err.find("was changed by another program"), std::string::npos) << describe(result);
        EXPECT_TRUE(temporaries(madeNow).empty()) << "the new file was left behind";
        EXPECT_EQ(snapshot(madeNow / "image.dll").bytes, before.bytes);
        EXPECT_TRUE(fs::is_empty(folder / "b"));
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
    PausedRun second({"-compress", "-compressionmethod", "bytepair", file.string()}, kNoPause);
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
