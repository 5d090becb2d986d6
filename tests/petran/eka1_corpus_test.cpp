// petran on every real pre-Symbian-9 (EKA1) image: each header option changes its own bytes at
// the offsets of the old format and nothing else, options the old header has no place for are
// refused and leave the file as it was, J images deflate into the J layout and come back byte for
// byte, and the report shows the old fields. Expected bytes come from the format's offsets and from
// the other real images (a UID change is checked against an image that has those UIDs).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "e32/byte_io.h"
#include "in_process.h"
#include "test_support.h"

namespace petran::test {
namespace {

using quarnel::test::CorpusEntry;
using Bytes = std::vector<std::uint8_t>;

// Lower-case hex with a "0x" prefix and no padding, e.g. 0x2C gives "0x2c". This is the form the
// uids case passes to -uid1..-uid3, which petran must read back as the same number.
std::string hexText(std::uint32_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// The stored code checksum as the report quotes it: eight upper-case digits.
std::string codeChecksumText(const Bytes& bytes)
{
    // Sixteen chars hold "0x", eight digits and the terminator (eleven). The word is the one
    // stored at header offset 0x18, so the report must quote the stored value and call it ok.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", e32::readU32(bytes, 0x18));
    return text;
}

// One corpus image with its bytes read once. dll() looks only at the word at offset 0: when it
// equals 0x10000079 the priority, fixed and moving cases expect no change.
struct Eka1File {
    CorpusEntry entry;
    Bytes bytes;
    bool dll() const { return e32::readU32(bytes, 0x00) == 0x10000079; }
};

// Keeps entries whose headerFormat is 0 or 1 and that are not listed as known bad. Every file is
// read up front, so all tests compare against the same untouched bytes.
std::vector<Eka1File> eka1Images()
{
    std::vector<Eka1File> images;
    for (const CorpusEntry& entry : quarnel::test::corpusEntries())
        if ((entry.headerFormat == 0 || entry.headerFormat == 1) && !quarnel::test::isKnownBad(entry))
            images.push_back({entry, readBytes(entry.path())});
    return images;
}

// Takes the vector by value and returns the changed copy, so the caller's bytes stay as they were.
// Calls can also nest, as the heap case does for 0x38 and 0x3C.
Bytes withU32(Bytes bytes, std::size_t at, std::uint32_t value)
{
    e32::writeU32(bytes, at, value);
    return bytes;
}

// Set bits are ORed in before clear bits are removed, so a bit named in both ends up cleared.
// Example: flags 0x1 with set 0x4 gives 0x5; with clear 0x2 it stays 0x1.
Bytes withFlags(const Bytes& bytes, std::uint32_t set, std::uint32_t clear)
{
    return withU32(bytes, 0x2C, (e32::readU32(bytes, 0x2C) | set) & ~clear);
}

// Another image of the same kind whose UIDs differ: the one whose three UIDs and checksum a UID
// change must produce.
const Eka1File* uidPartner(const Eka1File& image, const std::vector<Eka1File>& all)
{
    // Takes the first image of the same kind (DLL or not) whose first twelve bytes, its three
    // UIDs, differ. Returns nullptr when none does, which the option test asserts against.
    for (const Eka1File& other : all)
        if (other.dll() == image.dll() && !std::equal(other.bytes.begin(), other.bytes.begin() + 12, image.bytes.begin()))
            return &other;
    return nullptr;
}

// args gives the options without the file name, since runOn appends the scratch path. expected
// builds the whole file the run must leave.
struct OptionCase {
    const char* name;
    std::function<std::vector<std::string>(const Eka1File&, const Eka1File& partner)> args;
    std::function<Bytes(const Eka1File&, const Eka1File& partner)> expected;
};

// Old-header offsets used here: heap minimum and maximum at 0x38 and 0x3C, stack at 0x40, flags at
// 0x2C, priority at 0x78. -call clears flag 0x2 and -nocall sets it, for DLLs and executables
// alike.
const OptionCase kHeaderOptions[] = {
    {"heap", [](auto&, auto&) { return std::vector<std::string>{"-heap", "8192", "4000000"}; },
     [](const Eka1File& f, auto&) { return withU32(withU32(f.bytes, 0x38, 8192), 0x3C, 4000000); }},
    {"stack", [](auto&, auto&) { return std::vector<std::string>{"-stack", "0x6000"}; },
     [](const Eka1File& f, auto&) { return withU32(f.bytes, 0x40, 0x6000); }},
    {"uids",
     [](auto&, const Eka1File& p) {
         return std::vector<std::string>{"-uid1", hexText(e32::readU32(p.bytes, 0)),
                                         "-uid2", hexText(e32::readU32(p.bytes, 4)),
                                         "-uid3", hexText(e32::readU32(p.bytes, 8))};
     },
     [](const Eka1File& f, const Eka1File& p) {
         Bytes b = f.bytes;
         // Sixteen bytes, not twelve: the word after the three UIDs must also match the partner's.
         std::copy(p.bytes.begin(), p.bytes.begin() + 16, b.begin());
         return b;
     }},
    {"priority", [](auto&, auto&) { return std::vector<std::string>{"-priority", "high"}; },
     [](const Eka1File& f, auto&) { return f.dll() ? f.bytes : withU32(f.bytes, 0x78, 450); }},
    {"fixed", [](auto&, auto&) { return std::vector<std::string>{"-fixed"}; },
     [](const Eka1File& f, auto&) { return f.dll() ? f.bytes : withFlags(f.bytes, 0x4, 0); }},
    {"moving", [](auto&, auto&) { return std::vector<std::string>{"-moving"}; },
     [](const Eka1File& f, auto&) { return f.dll() ? f.bytes : withFlags(f.bytes, 0, 0x4); }},
    {"call", [](auto&, auto&) { return std::vector<std::string>{"-call"}; },
     [](const Eka1File& f, auto&) { return withFlags(f.bytes, 0, 0x2); }},
    {"nocall", [](auto&, auto&) { return std::vector<std::string>{"-nocall"}; },
     [](const Eka1File& f, auto&) { return withFlags(f.bytes, 0x2, 0); }},
};

// Each of these must fail with status 2, mention pre-Symbian-9, and leave the file byte for byte
// as written.
const std::vector<std::string> kRefusedOptions[] = {
    {"-sid", "0x10005B91"}, {"-vid", "0x70000001"},  {"-capability", "All"},      {"-version", "2.1"},
    {"-paged"},             {"-codepaging", "paged"}, {"-datapaging", "unpaged"}, {"-fpu", "vfpv2"},
    {"-debuggable"},        {"-smpsafe"},             {"-sym_name_lkup"},         {"-compressionmethod", "bytepair"},
};

class Eka1CorpusTest : public testing::Test {
protected:
    void SetUp() override
    {
        SKIP_OR_FAIL_WITHOUT_CORPUS();
        images = eka1Images();
        // An empty list would let every loop below pass without checking anything.
        ASSERT_FALSE(images.empty());
    }
    // Writes `image` to the scratch file, runs petran on it, and returns the run.
    Outcome runOn(const Bytes& image, std::vector<std::string> args)
    {
        // The image is written again before every run, so no case starts from the output of the
        // one before.
        writeBytes(path, image);
        args.push_back(path.string());
        return runPetran(args);
    }
    std::vector<Eka1File> images;
    ScratchFolder folder;
    // Declared after folder, so folder is built before this initializer uses it. Every run reuses
    // this one path.
    std::filesystem::path path = folder / "image.app";
};

TEST_F(Eka1CorpusTest, EachHeaderOptionChangesOnlyItsOwnBytes)
{
    for (const Eka1File& image : images) {
        const Eka1File* partner = uidPartner(image, images);
        ASSERT_NE(partner, nullptr) << image.entry.file;
        for (const OptionCase& c : kHeaderOptions) {
            // Each option starts from the image's own bytes, never from what the previous option
            // left.
            const Outcome result = runOn(image.bytes, c.args(image, *partner));
            ASSERT_EQ(result.status, 0) << image.entry.file << " " << c.name << ": " << result.err;
            EXPECT_EQ(readBytes(path), c.expected(image, *partner)) << image.entry.file << " " << c.name;
        }
    }
    std::cout << images.size() << " EKA1 images changed option by option\n";
}

TEST_F(Eka1CorpusTest, OptionsWithoutAPlaceInTheOldHeaderAreRefused)
{
    for (const Eka1File& image : images) {
        std::vector<std::vector<std::string>> refused(std::begin(kRefusedOptions), std::end(kRefusedOptions));
        // The refused list is copied per image so the two compression options are added only for
        // format 0. Format 1 must accept them.
        if (image.entry.headerFormat == 0) // no compression field at all
            refused.insert(refused.end(), {{"-compress"}, {"-compressionmethod", "deflate"}});
        for (const std::vector<std::string>& args : refused) {
            const Outcome result = runOn(image.bytes, args);
            EXPECT_EQ(result.status, 2) << image.entry.file << " " << args[0];
            EXPECT_NE(result.err.find("pre-Symbian-9"), std::string::npos) << image.entry.file << ": " << result.err;
            EXPECT_EQ(readBytes(path), image.bytes) << image.entry.file << " " << args[0];
        }
    }
}

TEST_F(Eka1CorpusTest, DeflateWritesTheJLayoutAndDecompressionGivesTheFileBack)
{
    // Counts only format-1 images. The check at the end keeps the test from passing when the
    // corpus holds no such image.
    int roundTrips = 0;
    for (const Eka1File& image : images) {
        if (image.entry.headerFormat == 0) {
            // Already stored uncompressed, the only form the original format has.
            EXPECT_EQ(runOn(image.bytes, {"-nocompress"}).status, 0) << image.entry.file;
            EXPECT_EQ(readBytes(path), image.bytes) << image.entry.file;
            continue;
        }
        const Outcome compress = runOn(image.bytes, {"-compress"});
        ASSERT_EQ(compress.status, 0) << image.entry.file << ": " << compress.err;
        const Bytes compressed = readBytes(path);
        // The stream starts at 0x80, so a file no longer than that has no stream, and the reads
        // below would run out of range.
        ASSERT_GT(compressed.size(), 0x80u) << image.entry.file;
        // The header as it was but for the compression word; iCodeOffset still 0x7C; the body's
        // length at 0x7C; the stream from 0x80.
        EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.begin() + 0x7C,
                               withU32(compressed, 0x1C, e32::readU32(image.bytes, 0x1C)).begin()))
            << image.entry.file;
        // After -compress the compression word must be exactly this value, and the code offset at
        // 0x64 must still be 0x7C.
        EXPECT_EQ(e32::readU32(compressed, 0x1C), 0x101F7AFCu) << image.entry.file;
        EXPECT_EQ(e32::readU32(compressed, 0x64), 0x7Cu) << image.entry.file;
        // The stored body length is the original size minus 0x7C, e.g. a 0x1000-byte image stores
        // 0xF84.
        EXPECT_EQ(e32::readU32(compressed, 0x7C), image.bytes.size() - 0x7C) << image.entry.file;
        EXPECT_LT(compressed.size(), image.bytes.size()) << image.entry.file;

        // runPetran, not runOn, so the compressed file on disk is what gets decompressed, rather
        // than the original written again.
        const Outcome decompress = runPetran({"-nocompress", path.string()});
        ASSERT_EQ(decompress.status, 0) << image.entry.file << ": " << decompress.err;
        EXPECT_EQ(readBytes(path), image.bytes) << image.entry.file;
        ++roundTrips;
    }
    std::cout << roundTrips << " J images deflated and given back\n";
    EXPECT_GT(roundTrips, 0);
}

TEST_F(Eka1CorpusTest, TheReportShowsTheOldFields)
{
    for (const Eka1File& image : images) {
        const Outcome dump = runOn(image.bytes, {"-dump"});
        EXPECT_EQ(dump.status, 0) << image.entry.file << ": " << dump.out;
        // The label comes from the entry's headerFormat, so a format-0 image must be reported as
        // the original format.
        const std::string format = image.entry.headerFormat == 1 ? "J (1)" : "original (0)";
        for (const std::string& line : {"Header format:             " + format,
                                        std::string("CPU:                       0x2000 (ARM)"),
                                        "Code checksum:             " + codeChecksumText(image.bytes) + " (ok)",
                                        std::string("Verdict: valid image.")})
            EXPECT_NE(dump.out.find(line), std::string::npos) << image.entry.file << ": " << line;
        // The old header has no secure ID, and a valid image must report no warning at all.
        EXPECT_EQ(dump.out.find("Secure ID"), std::string::npos) << image.entry.file;
        EXPECT_EQ(dump.out.find("Warning"), std::string::npos) << image.entry.file << ": " << dump.out;
    }
}

TEST_F(Eka1CorpusTest, TheDamagedLookAlikeIsRefused)
{
    const auto file = corpusFile("symbiandump_mw1/recupgrade_armv5_rel.dll");
    ASSERT_TRUE(file);
    const Bytes original = readBytes(*file);
    // A heap change, a compression and a dump must all stop with status 1 and name the damage.
    // None may touch the file.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-heap", "8192", "4000000"},
                                                   std::vector<std::string>{"-compress"}, {"-dump"}}) {
        const Outcome result = runOn(original, args);
        EXPECT_EQ(result.status, 1) << args[0];
        EXPECT_NE((result.err + result.out).find("damaged"), std::string::npos) << args[0];
        EXPECT_EQ(readBytes(path), original) << args[0];
    }
}

} // namespace
} // namespace petran::test
