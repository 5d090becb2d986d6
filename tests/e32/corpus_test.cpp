// Every real image: V images validate and take a heap change; broken ones are refused, and the Symbian 9
// reader tells the old (EKA1) ones apart, which the operations hand to their own reader.
#include "corpus.h"
#include "fixture.h"

#include "e32/error.h"
#include "e32/header_builder.h"
#include "e32/header_parser.h"
#include "e32/image.h"
#include "e32/operations.h"

#include <gtest/gtest.h>

namespace e32 {
namespace {

using test::CorpusEntry;
using test::readFile;

// Each V image must read without warnings, and its parsed header must rebuild into exactly the
// bytes found, so the parser and the builder agree on real files.
TEST(Corpus, EveryVImageValidatesWithoutWarnings)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    const auto images = test::validVImages();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(images.empty());
    for (const CorpusEntry& entry : images) {
        const std::vector<std::uint8_t> file = readFile(entry.path());
        try {
            const Image image = readImage(file);
            // The streamed message is only evaluated when the check fails, so front() is reached
            // only when the list holds a warning.
            EXPECT_TRUE(image.warnings.empty()) << entry.file << ": " << image.warnings.front();
            // A mismatch here means the builder and the parser disagree on some field of a real
            // header.
            EXPECT_EQ(buildHeader(image.header), image.headerBytes) << entry.file;
        } catch (const Error& error) {
            ADD_FAILURE() << entry.file << ": " << error.what();
        }
    }
    std::cout << images.size() << " V images validated\n";
}

// The two files that isKnownBad names must be refused by both operations with their own reason.
// The dump must also mark them not valid.
TEST(Corpus, DamagedAndMislabelledImagesAreRefused)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"eka2l1/nokiaDefaltedTemp.seg", "probably an uncompressed image whose header still says deflate"},
        {"symbiandump_mw1/recupgrade_armv5_rel.dll", "damaged or not an E32 image"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = readFile(test::corpusDir() / c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        // The unary plus turns each captureless lambda into a plain function pointer, so both
        // lambdas share one type in the initializer list.
        for (auto operation : {+[](std::span<const std::uint8_t> f) { changeHeapSizes(f, 100000, 4000000); },
                               +[](std::span<const std::uint8_t> f) { changeCompression(f, Compression::None); }}) {
            try {
                operation(file);
                ADD_FAILURE() << c.file << " accepted";
            } catch (const Error& error) {
                EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                    << c.file << ": " << error.what();
            }
        }
        EXPECT_FALSE(dumpImage(file).valid);
    }
}

// Every manifest row that is neither format 2 nor known bad is taken for an EKA1 image. readImage
// must throw UnsupportedError naming it, and any other Error counts as a failure.
TEST(Corpus, OldImagesAreRefusedAsEka1)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    int refused = 0;
    for (const CorpusEntry& entry : test::corpusEntries()) {
        if (entry.headerFormat == 2 || test::isKnownBad(entry))
            continue;
        try {
            readImage(readFile(entry.path()));
            ADD_FAILURE() << entry.file << " accepted";
        } catch (const UnsupportedError& error) {
            EXPECT_NE(std::string(error.what()).find("pre-Symbian-9 (EKA1) image"), std::string::npos) << entry.file;
            ++refused;
        } catch (const Error& error) {
            ADD_FAILURE() << entry.file << ": " << error.what();
        }
    }
    std::cout << refused << " EKA1 images refused\n";
}

// On real V images a heap change must keep the file length and alter only bytes 0x38 to 0x40 (heap
// minimum and maximum) and 0x14 to 0x18 (header CRC).
TEST(Corpus, HeapChangeTouchesOnlyTheHeapFieldsAndTheCrc)
{
    SKIP_OR_FAIL_WITHOUT_CORPUS();
    for (const CorpusEntry& entry : test::validVImages()) {
        const std::vector<std::uint8_t> original = readFile(entry.path());
        try {
            const Rewritten result = changeHeapSizes(original, 100000, 4000000);
            ASSERT_EQ(result.file.size(), original.size()) << entry.file;
            for (std::size_t at : test::differingOffsets(original, result.file))
                EXPECT_TRUE((at >= 0x38 && at < 0x40) || (at >= 0x14 && at < 0x18)) << entry.file << " offset " << at;
            // Reading the result again also proves that the new CRC is right.
            const Image changed = readImage(result.file);
            EXPECT_EQ(changed.header.heapSizeMin, 100000) << entry.file;
            EXPECT_EQ(changed.header.heapSizeMax, 4000000) << entry.file;
        } catch (const Error& error) {
            ADD_FAILURE() << entry.file << ": " << error.what();
        }
    }
}

} // namespace
} // namespace e32
