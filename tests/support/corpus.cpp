/*
 * Finds the shared E32 corpus and reads its manifest. The folder comes from QUARNEL_CORPUS_DIR in
 * the environment, or else from the build-time default, and each entry query reads MANIFEST.tsv
 * from that folder again. corpusMissingMessage says where the corpus was looked for and whether CI
 * requires it.
 */
#include "support/corpus.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace quarnel::test {

std::filesystem::path CorpusEntry::path() const
{
    return corpusDir() / file;
}

std::filesystem::path corpusDir()
{
    const char* fromEnvironment = std::getenv("QUARNEL_CORPUS_DIR");
    // An empty variable counts as unset and falls back to the built-in path.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0')
        return fromEnvironment;
    return QUARNEL_CORPUS_DIR;
}

std::filesystem::path sdkDumpDir()
{
    std::filesystem::path corpus = corpusDir();
    // For "a/corpus/" the filename is empty, so the trailing slash is dropped first; without that,
    // parent_path would give the corpus folder instead of its parent.
    if (!corpus.has_filename()) // given with a trailing slash
        corpus = corpus.parent_path();
    return corpus.parent_path() / "sdk-dump";
}

bool corpusAvailable()
{
    // A manifest alone isn't enough: at least one listed file must exist as well.
    if (!std::filesystem::is_regular_file(corpusDir() / "MANIFEST.tsv"))
        return false;
    for (const CorpusEntry& entry : corpusEntries())
        if (std::filesystem::is_regular_file(entry.path()))
            return true;
    return false;
}

bool corpusRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

std::string corpusMissingMessage()
{
    return "E32 corpus not found (or empty) at " + corpusDir().string() +
           "; set QUARNEL_CORPUS_DIR or put the shared e32-corpus folder beside the project" +
           (corpusRequired() ? " (CI=true: the corpus is required)" : " to run this test");
}

std::vector<CorpusEntry> corpusEntries()
{
    std::vector<CorpusEntry> entries;
    std::ifstream manifest(corpusDir() / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line); // column names
    while (std::getline(manifest, line)) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        for (std::string column; std::getline(fields, column, '\t');)
            columns.push_back(column);
        // Rows with fewer than 12 tab-separated columns are skipped, and an empty twelfth column
        // gives headerFormat -1.
        if (columns.size() < 12)
            continue;
        CorpusEntry entry;
        entry.file = columns[0];
        entry.compression = columns[10];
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

std::optional<std::filesystem::path> corpusFile(const std::string& relativePath)
{
    const std::filesystem::path path = corpusDir() / relativePath;
    if (!std::filesystem::is_regular_file(path))
        return std::nullopt;
    return path;
}

} // namespace quarnel::test
