// A stop request (Ctrl+C, a terminal or console closed, a kill) while petran writes: the new file
// goes, the user's file stays as it was, and the status says the run failed. One that comes while
// the new file is put in place is too late to stop it: the file is rewritten and the run succeeds.
#include <gtest/gtest.h>

#include <cctype>
#include <tuple>
#include <string_view>

#include "e32/operations.h"
#include "large_image.h"
#include "paused_run.h"
#include "test_pause_names.h"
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

// A stop request that comes once nothing can stop the rewrite: in the rename (held back with the
// stop signals until it is done), or any time after it until the process ends. The run has done
// what it was asked, so it must not look failed or killed.
struct LateMoment {
    TestPause where;
    const char* name;
};
void PrintTo(const LateMoment& moment, std::ostream* os)
{
    *os << moment.name;
}
class StopSignalOnceTheFileIsInPlace : public testing::TestWithParam<std::tuple<LateMoment, StopRequest>> {};

TEST_P(StopSignalOnceTheFileIsInPlace, TheFileIsRewrittenAndTheRunSucceeds)
{
    const auto& [moment, request] = GetParam();
#ifdef _WIN32
    if (moment.where == TestPause::InRename)
        GTEST_SKIP() << "a test can't hold a console event back until the file is in place on Windows";
#endif
    ScratchFolder folder;
    const fs::path file = folder / "image.dll";
    const std::vector<std::uint8_t> original =
        e32::test::largeImage(64 * 1024, e32::test::Filler::LowEntropy, e32::Compression::None);
    writeBytes(file, original);

    PausedRun run({"-compress", "-compressionmethod", "deflate", file.string()}, moment.where);
    ASSERT_TRUE(run.waitUntilPaused()) << describe(run.finish());
    std::string why;
    if (!run.requestStop(request, why))
        GTEST_SKIP() << why;
    run.resume();
    const ProcessResult result = run.finish();

    EXPECT_EQ(result.signal, 0) << describe(result);
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_NE(result.err.find("after the new file was put in place"), std::string::npos) << describe(result);
    EXPECT_EQ(readBytes(file), e32::changeCompression(original, e32::Compression::Deflate).file);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"image.dll"});
}

// Only the tests' own build can be stopped at these moments: the shipped program holds no switch
// for them, and goes straight through whatever the environment asks.
TEST(ShippedProgram, HasNoTestPause)
{
    const std::vector<std::uint8_t> shipped = readBytes(PETRAN_EXECUTABLE);
    const std::string_view bytes(reinterpret_cast<const char*>(shipped.data()), shipped.size());
    EXPECT_EQ(bytes.find("PETRAN_TEST"), std::string_view::npos) << "a test switch is in the shipped program";

    for (const TestPause where :
         {TestPause::BeforeReplace, TestPause::InRename, TestPause::SwapBack, TestPause::Rewritten}) {
        SCOPED_TRACE(testPauseName(where));
        ScratchFolder folder;
        const fs::path file = folder / "image.dll";
        writeBytes(file, e32::test::largeImage(64 * 1024, e32::test::Filler::LowEntropy, e32::Compression::None));
        PausedRun run({"-compress", "-compressionmethod", "deflate", file.string()}, where, /*shipped=*/true);
        EXPECT_FALSE(run.waitUntilPaused()) << "the shipped program stopped for a test";
        const ProcessResult result = run.finish();
        EXPECT_EQ(result.status, 0) << describe(result);
    }
}

std::string testName(const testing::TestParamInfo<StopRequest>& each)
{
    std::string name;
    for (const char c : std::string_view(each.param.name))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachRequest, StopSignalDuringTheWrite, testing::ValuesIn(stopRequests()), testName);
INSTANTIATE_TEST_SUITE_P(EachMomentAndRequest, StopSignalOnceTheFileIsInPlace,
                         testing::Combine(testing::Values(LateMoment{TestPause::InRename, "InTheRename"},
                                                          LateMoment{TestPause::Rewritten, "AfterTheRewrite"}),
                                          testing::ValuesIn(stopRequests())),
                         [](const testing::TestParamInfo<std::tuple<LateMoment, StopRequest>>& each) {
                             return std::get<0>(each.param).name + testName({std::get<1>(each.param), each.index});
                         });

} // namespace
} // namespace petran::test
