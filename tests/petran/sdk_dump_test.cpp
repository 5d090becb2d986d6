// What -dump, a file alone and -v print, against what the SDK's translator printed for the real
// images (the sdk-dump folder beside the corpus): run from inside the corpus folder, as those dumps
// were made, so each names its image by the same relative path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "e32/byte_io.h"
#include "e32/header_builder.h"
#include "in_process.h"
#include "system_facts.h"
#include "petran/run.h"
#include "test_support.h"

namespace petran::test {
namespace {

namespace fs = std::filesystem;

Outcome runIn(const fs::path& folder, const std::vector<std::string>& args)
{
    // The working folder is the process's own: put back whatever happens in between.
    struct Restore {
        fs::path previous = fs::current_path();
        ~Restore() { fs::current_path(previous); }
    } restore;
    fs::current_path(folder);
    return runPetran(args);
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line that differs, for a failure message that a person can read.
std::string firstDifference(const std::string& got, const std::string& expected)
{
    std::istringstream a(got), b(expected);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            return "the same lines, but not the same bytes at the end";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(line) + ": got \"" + (moreA ? lineA : "(end)") + "\", expected \"" +
                   (moreB ? lineB : "(end)") + "\"";
    }
}

// The letters each kind of file was made with; "plain" is the file alone.
std::vector<std::string> argumentsFor(const std::string& kind)
{
    if (kind == "plain")
        return {};
    return {"-dump", kind};
}

struct Reference {
    std::string image; // relative to the corpus folder
    std::string kind;  // hsei, hscdei or plain
    fs::path path;
};

std::vector<Reference> references()
{
    std::vector<Reference> found;
    if (!fs::is_directory(quarnel::test::sdkDumpDir()))
        return found;
    for (const auto& entry : fs::recursive_directory_iterator(quarnel::test::sdkDumpDir())) {
        const std::string relative = entry.path().lexically_relative(quarnel::test::sdkDumpDir()).generic_string();
        if (!entry.is_regular_file() || !relative.ends_with(".txt") || relative == "README.md")
            continue;
        const std::string stem = relative.substr(0, relative.size() - 4);
        const std::size_t dot = stem.rfind('.');
        found.push_back({stem.substr(0, dot), stem.substr(dot + 1), entry.path()});
    }
    return found;
}

#define SKIP_OR_FAIL_WITHOUT_SDK_DUMPS()                                                                               \
    do {                                                                                                               \
        SKIP_OR_FAIL_WITHOUT_CORPUS();                                                                                 \
        if (!fs::is_directory(quarnel::test::sdkDumpDir())) {                                                          \
            if (quarnel::test::corpusRequired())                                                                       \
                GTEST_FAIL() << "no SDK dumps at " << quarnel::test::sdkDumpDir();                                     \
            GTEST_SKIP() << "no SDK dumps at " << quarnel::test::sdkDumpDir();                                         \
        }                                                                                                              \
    } while (false)

TEST(SdkDumpTest, EveryRecordedDumpByteForByte)
{
    SKIP_OR_FAIL_WITHOUT_SDK_DUMPS();
    std::set<std::string> kinds;
    for (const Reference& ref : references()) {
        std::vector<std::string> args = argumentsFor(ref.kind);
        args.push_back(ref.image);
        const Outcome outcome = runIn(quarnel::test::corpusDir(), args);
        const std::string expected = readText(ref.path);
        EXPECT_EQ(outcome.status, 0) << ref.path << "\n" << outcome.err;
        EXPECT_EQ(outcome.err, "") << ref.path;
        EXPECT_TRUE(outcome.out == expected) << ref.path << ": " << firstDifference(outcome.out, expected);
        kinds.insert(ref.kind);
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"hscdei", "hsei", "plain"})) << "the folder lacks a kind of dump";
}

// The letters may come in any order and more than once; the sections keep their order. No letters
// at all print what the file alone prints.
TEST(SdkDumpTest, LettersInAnyOrderAndTheEmptyChoice)
{
    SKIP_OR_FAIL_WITHOUT_SDK_DUMPS();
    struct Case {
        std::string letters;
        std::string kind;
    };
    const Case cases[] = {{"ieshh", "hsei"}, {"IDECSH", "hscdei"}, {"", "plain"}};
    int compared = 0;
    for (const Reference& ref : references()) {
        for (const Case& c : cases) {
            if (ref.kind != c.kind)
                continue;
            const fs::path plain = quarnel::test::sdkDumpDir() / (ref.image + ".plain.txt");
            if (!fs::exists(plain)) // only the images dumped every way
                continue;
            const Outcome outcome = runIn(quarnel::test::corpusDir(), {"-dump", c.letters, ref.image});
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_TRUE(outcome.out == readText(ref.path)) << "-dump \"" << c.letters << "\" " << ref.image << ": "
                                                           << firstDifference(outcome.out, readText(ref.path));
            ++compared;
        }
    }
    EXPECT_GT(compared, 0) << "no image was dumped every way";
}

// -v prints the dump of the new file as a file alone does: an image rewritten to the very bytes it
// had prints what the SDK's translator printed for it.
TEST(SdkDumpTest, VerboseRewritePrintsTheNewFilesDump)
{
    SKIP_OR_FAIL_WITHOUT_SDK_DUMPS();
    const std::string image = "eka2l1/audiooutputrouting_general.dll"; // deflate, so -compress gives it back as it was
    const fs::path reference = quarnel::test::sdkDumpDir() / (image + ".plain.txt");
    const auto original = corpusFile(image);
    ASSERT_TRUE(original && fs::exists(reference)) << image;
    ScratchFolder folder;
    fs::create_directories(folder / "eka2l1");
    writeBytes(folder / image, readBytes(*original));
    const Outcome outcome = runIn(folder.path(), {"-v", "-compress", image});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_EQ(readBytes(folder / image), readBytes(*original)) << "the rewrite changed the image";
    EXPECT_TRUE(outcome.out == readText(reference)) << firstDifference(outcome.out, readText(reference));
}

// The dump names the file as given, but a control character in the name never reaches the
// terminal raw: it is written as an escape, as in every message.
TEST(SdkDumpTest, ControlCharactersInTheNameAreEscaped)
{
    if (kWindows)
        GTEST_SKIP() << "Windows refuses control characters in file names";
    ScratchFolder folder;
    writeBytes(folder / "bad\nname\x1b[2J.dll", quarnel::test::Fixture(quarnel::test::ImageKind::Dll).bytes());
    const Outcome outcome = runIn(folder.path(), {"bad\nname\x1b[2J.dll"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("E32ImageFile 'bad\\nname\\e[2J.dll'\n")) << outcome.out;
    EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
}

// A DLL name is the file's own text: a terminal escape in it is not passed on.
TEST(SdkDumpTest, ControlCharactersInAnImportedNameAreHidden)
{
    quarnel::test::Fixture fixture;
    const std::size_t name = quarnel::test::Fixture::kImportOffset + 16 - quarnel::test::Fixture::kCodeOffset;
    fixture.body[name + 1] = 0x1B; // "e\x1bser.dll"
    ScratchFolder folder;
    writeBytes(folder / "image.exe", fixture.bytes());
    const Outcome outcome = runIn(folder.path(), {"-dump", "i", "image.exe"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("\n1 imports from e.ser.dll\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos);
}

// Every real image the SDK's translator refuses (no dump of it was recorded) is refused here too,
// with our own report and status, never the SDK's dump.
TEST(SdkDumpTest, RefusedImagesGetOurOwnReport)
{
    SKIP_OR_FAIL_WITHOUT_SDK_DUMPS();
    int refused = 0;
    for (const quarnel::test::CorpusEntry& entry : quarnel::test::corpusEntries()) {
        if (!fs::is_regular_file(entry.path()) || fs::exists(quarnel::test::sdkDumpDir() / (entry.file + ".hsei.txt")))
            continue;
        const Outcome outcome = runIn(quarnel::test::corpusDir(), {"-dump", "hsei", entry.file});
        EXPECT_FALSE(outcome.out.starts_with("E32ImageFile")) << entry.file;
        // Sound images of the generations before Symbian 9 are ours to read, not the SDK's.
        const bool older = (entry.headerFormat == 0 || entry.headerFormat == 1) && !quarnel::test::isKnownBad(entry);
        if (older) {
            EXPECT_EQ(outcome.status, 0) << entry.file;
            EXPECT_NE(outcome.out.find("Verdict: valid image"), std::string::npos) << entry.file;
        } else {
            EXPECT_TRUE(outcome.status == kInvalidImage || outcome.status == kUnsupportedImage)
                << entry.file << ": status " << outcome.status;
            EXPECT_NE(outcome.out.find("Verdict: not valid: "), std::string::npos) << entry.file;
        }
        ++refused;
    }
    EXPECT_GT(refused, 0);
}

// A real image with nothing changed but its CPU identifier (header CRC made right again): the SDK's
// translator and every phone refuse all but the three ARM values, and so does petran, naming it.
TEST(CpuTest, OnlyArmImagesAreAccepted)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    const auto original = corpusFile("symbiandump_mw1/atcmdplugin.dll");
    ASSERT_TRUE(original);
    struct Case {
        std::uint16_t cpu;
        bool accepted;
        std::string named;
    };
    const Case cases[] = {
        {0x2000, true, ""},
        {0x2001, true, ""},
        {0x2002, true, ""},
        {0x0000, false, "CPU 0x0 (unknown)"},
        {0x1000, false, "CPU 0x1000 (x86)"},
        {0x2003, false, "CPU 0x2003 (unknown)"},
        {0x2004, false, "CPU 0x2004 (unknown)"},
        {0x2011, false, "CPU 0x2011 (unknown)"},
        {0x3000, false, "CPU 0x3000 (unknown)"},
        {0x4000, false, "CPU 0x4000 (M*Core)"},
        {0x6000, false, "CPU 0x6000 (unknown)"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = readBytes(*original);
        e32::writeU16(bytes, 0x7A, c.cpu);
        e32::updateHeaderCrc(std::span<std::uint8_t>(bytes).first(e32::readU32(bytes, 0x64)));
        const fs::path path = folder / "image.dll";
        writeBytes(path, bytes);

        const Outcome dump = runIn(folder.path(), {"-dump", "h", "image.dll"});
        const Outcome rewrite = runIn(folder.path(), {"-nocompress", "image.dll"});
        if (c.accepted) {
            EXPECT_EQ(dump.status, 0) << std::hex << c.cpu << dump.out;
            EXPECT_EQ(rewrite.status, 0) << std::hex << c.cpu << rewrite.err;
            continue;
        }
        EXPECT_EQ(dump.status, kInvalidImage) << std::hex << c.cpu;
        EXPECT_NE(dump.out.find("Verdict: not valid: The image is for " + c.named), std::string::npos) << dump.out;
        EXPECT_EQ(rewrite.status, kInvalidImage) << std::hex << c.cpu;
        EXPECT_NE(rewrite.err.find(c.named), std::string::npos) << rewrite.err;
        EXPECT_EQ(readBytes(path), bytes) << "the refused file was changed";
    }
}

} // namespace
} // namespace petran::test
