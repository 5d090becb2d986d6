/*
 * Reads the tab-separated MANIFEST.tsv in the corpus directory into entries, each with a file
 * path, a compression label and a header format number. The tests use these entries to choose
 * which real images to run. Rows too short to parse are skipped, and two files listed by name are
 * held back from the valid V set.
 */
#include "corpus.h"

#include <fstream>
#include <sstream>

namespace e32::test {

std::filesystem::path CorpusEntry::path() const
{
    return corpusDir() / file;
}

std::filesystem::path corpusDir()
{
    return QUARNEL_CORPUS_DIR;
}

bool corpusAvailable()
{
    return std::filesystem::is_regular_file(corpusDir() / "MANIFEST.tsv");
}

std::vector<CorpusEntry> corpusEntries()
{
    std::vector<CorpusEntry> entries;
    std::ifstream manifest(corpusDir() / "MANIFEST.tsv");
    std::string line;
    // The first row holds column names, so it is read and dropped before the data rows.
    std::getline(manifest, line); // column names
    while (std::getline(manifest, line)) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        for (std::string column; std::getline(fields, column, '\t');)
            columns.push_back(column);
        // Rows with fewer than 12 columns are skipped because the fields read below go up to index
        // 11.
        if (columns.size() < 12)
            continue;
        CorpusEntry entry;
        entry.file = columns[0];
        entry.compression = columns[10];
        // An empty format column becomes -1. A column that does not start with a number makes
        // std::stoi throw.
        entry.headerFormat = columns[11].empty() ? -1 : std::stoi(columns[11]);
        entries.push_back(entry);
    }
    return entries;
}

bool isKnownBad(const CorpusEntry& entry)
{
    return entry.file == "eka2l1/nokiaDefaltedTemp.seg" || entry.file == "symbiandump_mw1/recupgrade_armv5_rel.dll";
}

std::vector<CorpusEntry> validVImages()
{
    std::vector<CorpusEntry> images;
    for (const CorpusEntry& entry : corpusEntries())
        if (entry.headerFormat == 2 && !isKnownBad(entry))
            images.push_back(entry);
    return images;
}

} // namespace e32::test
