#pragma once
// The real images beside the project, as listed in their MANIFEST.tsv. They are the second line
// of the tests (byte identity with the SDK tools, real-world variety); only the suites that use
// them may skip, and under CI (CI=true) a missing corpus fails them instead.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::test {

struct CorpusEntry {
    std::string file;        // relative to the corpus folder
    std::string compression; // "none", "deflate", "bytepair" or "other:..."
    int headerFormat = -1;   // 2 = V (EKA2); 0 and 1 are the EKA1 formats
    std::filesystem::path path() const;
};

// QUARNEL_CORPUS_DIR from the environment when set, else the folder the build was configured with.
std::filesystem::path corpusDir();
// What the SDK's translator prints for the corpus images (IMAGE.LETTERS.txt), in the sdk-dump
// folder beside the corpus.
std::filesystem::path sdkDumpDir();
// The folder holds a manifest and at least one image.
bool corpusAvailable();
// CI=true: the corpus must be there, and a test that needs it fails without it.
bool corpusRequired();
// Why the corpus tests cannot run, for the skip or failure message.
std::string corpusMissingMessage();

std::vector<CorpusEntry> corpusEntries();

// Files the manifest names as damaged or mislabelled; every tool must refuse them.
bool isKnownBad(const CorpusEntry& entry);

// The V images that are sound.
std::vector<CorpusEntry> validVImages();

// A real image from the corpus, or nothing when it is not there.
std::optional<std::filesystem::path> corpusFile(const std::string& relativePath);

} // namespace quarnel::test

// Skips the current test when the corpus is absent, or fails it when CI requires the corpus.
#define SKIP_OR_FAIL_WITHOUT_CORPUS()                                                                                  \
    do {                                                                                                               \
        if (!::quarnel::test::corpusAvailable()) {                                                                     \
            if (::quarnel::test::corpusRequired())                                                                     \
                GTEST_FAIL() << ::quarnel::test::corpusMissingMessage();                                               \
            GTEST_SKIP() << ::quarnel::test::corpusMissingMessage();                                                   \
        }                                                                                                              \
    } while (false)
