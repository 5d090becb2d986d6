// A stop request (Ctrl+C, a terminal or console closed, a kill) while petran writes: the new file
// goes, the user's file stays as it was, and the status says the run failed.
#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

#include "e32/operations.h"
#include "large_image.h"
#include "paused_run.h"
#include "test_support.h"

namespace petran::test {
namespace {

namespace fs = std::filesystem;

class StopSignalDuringTheWrite : public testing::TestWithParam<StopRequest> {};

TEST_P(StopSignalDuringTheWrite, RemovesTheNewFileAndLeavesTheImage)
{
    ScratchFolder folder;
    const fs::path file = folder / "image.dll";
    writeBytes(file, e32::test::largeImage(64 * 1024, e32::test::Filler::LowEntropy, e32::Compression::None));
    const FileState before = snapshot(file);

    PausedRun run({"-compress", "-compressionmethod", "deflate", file.string()});
    ASSERT_TRUE(run.waitUntilPaused());
    ASSERT_EQ(temporaries(folder).size(), 1u) << "the new file is written at the pause";
    std::string why;
    if (!run.requestStop(GetParam(), why))
        GTEST_SKIP() << why;
    run.resume();
    const ProcessResult result = run.finish();

    EXPECT_EQ(result.signal, 0) << "ended by the signal instead of handling it";
    EXPECT_GE(result.status, 1);
    EXPECT_LE(result.status, 125);
    EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image.dll"});
    const FileState after = snapshot(file);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified, before.modified);
}

INSTANTIATE_TEST_SUITE_P(EachRequest, StopSignalDuringTheWrite, testing::ValuesIn(stopRequests()),
                         [](const testing::TestParamInfo<StopRequest>& each) {
                             std::string name;
                             for (const char c : std::string_view(each.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

} // namespace
} // namespace petran::test
