// -dump and -info with the SDK's section letters: how the letters are told from a file name, and
// what each section of our own report prints, against small golden files
// (tests/petran/golden/IMAGE.LETTER.txt), and the whole output of "petran -info FILE" as petran
// writes it (IMAGE.all.txt). Run with QUARNEL_UPDATE_GOLDEN=1 to write the golden files again after
// a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../e32/fixture.h"
#include "e32/operations.h"
#include "petran/command_line.h"
#include "petran/run.h"
#include "support/corpus.h"
#include "test_support.h"

namespace petran::test {
namespace {

namespace fs = std::filesystem;

Command parse(std::vector<std::string_view> args)
{
    return parseCommandLine(args);
}

std::string letters(const e32::DumpSections& s)
{
    std::string text;
    text += s.header ? "h" : "";
    text += s.security ? "s" : "";
    text += s.code ? "c" : "";
    text += s.data ? "d" : "";
    text += s.exports ? "e" : "";
    text += s.imports ? "i" : "";
    return text;
}

TEST(DumpCommandLineTest, TellsTheLettersFromTheFileName)
{
    struct Case {
        std::vector<std::string_view> args;
        std::string sections;
        std::string file;
        bool ownReport = false;
    };
    const Case cases[] = {
        {{"-dump", "h", "a.dll"}, "h", "a.dll"},
        {{"-dump", "ICsh", "a.dll"}, "hsci", "a.dll"}, // any case, any order
        {{"-dump", "a.dll"}, "hscdei", "a.dll"},       // without letters: everything
        {{"-dump", "hd"}, "hscdei", "hd"},             // the last argument is the file
        {{"a.dll", "-dump", "se"}, "se", "a.dll"},     // after the file they can only be letters
        {{"-dump", "", "a.dll"}, "hcdei", "a.dll"},    // no letters: what a file alone prints
        {{"a.dll"}, "hcdei", "a.dll"},                 // a file alone: everything but the capability names
        {{"-v", "a.dll"}, "hcdei", "a.dll"},           // -v without a change is a file alone
        {{"-dump", "--", "-h"}, "hscdei", "-h"},
        {{"-info", "a.dll"}, "hscdei", "a.dll", true}, // our own report takes the same letters
        {{"-info", "ce", "a.dll"}, "ce", "a.dll", true},
        {{"-in", "h", "a.dll"}, "h", "a.dll", true},
    };
    for (const Case& c : cases) {
        const Command command = parse(c.args);
        EXPECT_EQ(command.action, Action::Dump) << c.args.back();
        EXPECT_EQ(letters(command.dumpSections), c.sections) << c.args.back();
        EXPECT_EQ(command.input, c.file);
        EXPECT_EQ(command.ownReport, c.ownReport) << c.args.front();
    }
}

fs::path goldenDir()
{
    return fs::path(QUARNEL_GOLDEN_DIR);
}

void expectGolden(const std::string& name, const std::string& text)
{
    const fs::path golden = goldenDir() / name;
    if (std::getenv("QUARNEL_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << text;
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden << " is missing; write it with QUARNEL_UPDATE_GOLDEN=1";
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << golden;
}

void checkAgainstGolden(const std::string& key, std::span<const std::uint8_t> file)
{
    for (char letter : std::string("hscdei")) {
        const Command command = parse({"-dump", std::string_view(&letter, 1), "x"});
        const e32::Dump dump = e32::dumpImage(file, command.dumpSections);
        EXPECT_TRUE(dump.valid) << key;
        expectGolden(key + "." + letter + ".txt", dump.text);
    }
}

// Every section in one run of petran, written to its output as the dump goes.
void checkWholeDumpAgainstGolden(const std::string& key, const std::vector<std::uint8_t>& file)
{
    ScratchFolder folder;
    const std::string path = (folder / "image.dll").string();
    writeBytes(path, file);
    const std::vector<std::string_view> args{"-info", path};
    std::ostringstream out, err;
    EXPECT_EQ(run(args, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    expectGolden(key + ".all.txt", out.str());
}

TEST(DumpGoldenTest, MadeUpExeInEachCompression)
{
    const std::vector<std::uint8_t> original = e32::test::Fixture().bytes();
    checkAgainstGolden("fixture-exe-none", original);
    checkAgainstGolden("fixture-exe-deflate", e32::changeCompression(original, e32::Compression::Deflate).file);
    checkAgainstGolden("fixture-exe-bytepair", e32::changeCompression(original, e32::Compression::BytePair).file);
}

TEST(DumpGoldenTest, WholeDumpOfAMadeUpExe)
{
    checkWholeDumpAgainstGolden("fixture-exe-deflate",
                                e32::changeCompression(e32::test::Fixture().bytes(), e32::Compression::Deflate).file);
}

TEST(DumpGoldenTest, WholeDumpOfARealDll)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    const auto path = corpusFile("eka2l1/audiooutputrouting_general.dll");
    ASSERT_TRUE(path) << "eka2l1/audiooutputrouting_general.dll is not in the corpus";
    checkWholeDumpAgainstGolden("dll-deflate", readBytes(*path));
}

struct CorpusGolden {
    std::string key;
    std::string path;
};

class CorpusDumpGoldenTest : public testing::TestWithParam<CorpusGolden> {};

TEST_P(CorpusDumpGoldenTest, EachSectionAsRecorded)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    const auto path = corpusFile(GetParam().path);
    ASSERT_TRUE(path) << GetParam().path << " is not in the corpus";
    checkAgainstGolden(GetParam().key, readBytes(*path));
}

INSTANTIATE_TEST_SUITE_P(Images, CorpusDumpGoldenTest,
                         testing::Values(CorpusGolden{"dll-none", "elf2e32_next/t_oemissed.dll"},
                                         CorpusGolden{"dll-deflate", "eka2l1/audiooutputrouting_general.dll"},
                                         CorpusGolden{"dll-bytepair", "whisk3d/kf__types.pyd"},
                                         CorpusGolden{"exe-deflate", "elf2e32_next/t_oeexport1.exe"},
                                         CorpusGolden{"exe-bytepair", "huellif_newalarm/NewAlarm.exe"}),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.key;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace petran::test
