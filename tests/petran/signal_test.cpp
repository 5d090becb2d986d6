// A stop request (Ctrl+C, a terminal closed, a kill) while petran writes: the new file goes, the
// user's file stays as it was, and the status says the run failed.
#include <gtest/gtest.h>

#include <csignal>

#include "e32/operations.h"
#include "large_image.h"
#include "paused_run.h"
#include "test_support.h"

namespace petran::test {
namespace {

namespace fs = std::filesystem;

TEST(StopSignalDuringTheWrite, RemovesTheNewFileAndLeavesTheImage)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder folder;
        const fs::path file = folder / "image.dll";
        writeBytes(file, e32::test::largeImage(64 * 1024, e32::test::Filler::LowEntropy, e32::Compression::None));
        const FileState before = snapshot(file);

        PausedRun run({"-compress", "-compressionmethod", "deflate", file.string()});
        ASSERT_TRUE(run.waitUntilPaused());
        ASSERT_EQ(folder.names().size(), 2u) << "the new file is written at the pause";
        run.send(signal); // held while stopped, handled on resuming
        run.resume();
        const ProcessResult result = run.finish();

        EXPECT_EQ(result.signal, 0) << "ended by the signal instead of handling it";
        EXPECT_GE(result.status, 1);
        EXPECT_LE(result.status, 125);
        EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"image.dll"});
        const FileState after = snapshot(file);
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_TRUE(sameTime(after.modified, before.modified));
    }
}

} // namespace
} // namespace petran::test
