#pragma once
// The real images beside the project, as listed in their MANIFEST.tsv.
#include <filesystem>
#include <string>
#include <vector>

namespace e32::test {

struct CorpusEntry {
    std::string file;        // relative to the corpus folder
    std::string compression; // "none", "deflate", "bytepair" or "other:..."
    int headerFormat = -1;   // 2 = V (EKA2); 0 and 1 are the EKA1 formats
    std::filesystem::path path() const;
};

std::filesystem::path corpusDir();
bool corpusAvailable();
std::vector<CorpusEntry> corpusEntries();

// Files the manifest names as damaged or mislabelled; every tool must refuse them.
bool isKnownBad(const CorpusEntry& entry);

// The V images that are sound.
std::vector<CorpusEntry> validVImages();

} // namespace e32::test

// Skips the current test when the corpus is not beside the project.
#define SKIP_WITHOUT_CORPUS()                                                                                      \
    do {                                                                                                           \
        if (!::e32::test::corpusAvailable())                                                                       \
            GTEST_SKIP() << "E32 corpus not found at " << ::e32::test::corpusDir()                                 \
                         << "; put the shared e32-corpus folder beside the project to run this test";              \
    } while (false)
