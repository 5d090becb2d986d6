// The translator's private folder over the main window's life, and what every system's private
// folders share: their names, and that a cleanup never takes a folder that was made.
#include "main_window_fixture.h"

#include "translator/extracted_translator.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <thread>

namespace {
using Names = std::vector<std::string>;
} // namespace

TEST_F(MainWindowTest, EachWindowGetsAFreshPrivateFolder)
{
    OpenWindow();
    const std::vector<std::string> first = Entries(m_scratch.Path());
    CloseWindow(true);
    OpenWindow();
    const std::vector<std::string> second = Entries(m_scratch.Path());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first, second);
}

TEST_F(MainWindowTest, LaterExtractionsReplaceTheFirstOrDoNothing)
{
    Okno* frame = OpenWindow();
    const std::vector<std::string> first = Entries(m_scratch.Path());
    ASSERT_EQ(first.size(), 1u);

    frame->ExtractTranslator("no such resource"); // silent, writes nothing
    EXPECT_EQ(Entries(m_scratch.Path()), first);

    frame->ExtractTranslator("PETRAN");
    const std::vector<std::string> second = Entries(m_scratch.Path());
    ASSERT_EQ(second.size(), 1u) << "the first private folder was left behind";
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadBytes(TranslatorPath().GetFullPath().utf8_string()), ReadBytes(QUARNEL_EMBEDDED_PETRAN));
}

TEST_F(MainWindowTest, CloseRemovesTheTranslatorAndItsFolder)
{
    for (const bool fileGoneBeforeClose : {false, true}) {
        SCOPED_TRACE(fileGoneBeforeClose ? "file already gone" : "file present");
        OpenWindow();
        ASSERT_EQ(Entries(m_scratch.Path()).size(), 1u);
        if (fileGoneBeforeClose) {
            ASSERT_TRUE(std::filesystem::remove(FsPath(TranslatorPath().GetFullPath().utf8_string())));
        }
        CloseWindow(false);
        EXPECT_FALSE(m_window);
        EXPECT_TRUE(Entries(m_scratch.Path()).empty());
    }
}

TEST(StalePrivateFolders, MissingTemporaryFolderIsIgnored)
{
    ScratchFolder temporary;
    RemoveStalePrivateFolders(temporary / "missing");
    EXPECT_TRUE(Entries(temporary.Path()).empty());
}

TEST(StalePrivateFolders, OwnerIsTheCanonicalDecimalNumberInTheName)
{
    const struct {
        const char* name;
        pid_t owner;
    } cases[] = {
        {"quarnel-999994-aB3dE9", 999994}, {"quarnel-1-zzzzzz", 1},   {"quarnel-0999994-aB3dE9", 0},
        {"quarnel-0-aB3dE9", 0},           {"quarnel--aB3dE9", 0},    {"quarnel-+12-aB3dE9", 0},
        {"quarnel--12-aB3dE9", 0},         {"quarnel- 12-aB3dE9", 0}, {"quarnel-12 -aB3dE9", 0},
        {"quarnel-12-aB3dE", 0},           {"quarnel-12", 0},         {"Quarnel-12-aB3dE9", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrivateFolderOwner(c.name), c.owner) << c.name;
    // One past the largest process id the system's type holds (2147483648 on Linux) names nobody.
    const std::string tooLarge = "quarnel-" + std::to_string(std::uint64_t{std::numeric_limits<pid_t>::max()} + 1) + "-aB3dE9";
    EXPECT_EQ(PrivateFolderOwner(tooLarge), 0) << tooLarge;
}

// A cleanup may run in another program at any moment of a folder's making; the folder a run gets
// must be whole and locked whenever that happens.
TEST(PrivateFolder, CleanupsRunningMeanwhileNeverTakeAFolderThatWasMade)
{
    ScratchFolder temporary;
    std::atomic<bool> done{false};
    const auto clean = [&] {
        while (!done)
            RemoveStalePrivateFolders(temporary.Path());
    };
    std::thread cleaners[] = {std::thread(clean), std::thread(clean)};
    const int rounds = 250;
    int made = 0;
    for (int round = 0; round < rounds; ++round) {
        PrivateFolder folder;
        if (!folder.Create(temporary.Path()))
            continue; // a cleanup took every attempt: allowed, but it must be rare
        ++made;
        EXPECT_TRUE(CreateNewFile(folder.Path() + kSeparator + kTranslatorFileName)) << "the folder was taken away";
        EXPECT_EQ(Entries(folder.Path()), (Names{kLockFileName, kTranslatorFileName})) << round;
        EXPECT_FALSE(LockIsFree(folder.Path()));
        folder.Remove();
        if (HasFailure())
            break;
    }
    done = true;
    for (std::thread& cleaner : cleaners)
        cleaner.join();
    EXPECT_GT(made, rounds * 9 / 10);
}
