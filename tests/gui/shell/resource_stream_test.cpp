/*
 * Checks OpenResourceStream against a hand-made table of two resources. Lookup ignores letter case
 * and refuses empty, zero-size, missing or space-padded names. The returned stream reads the
 * table's own bytes in place.
 */
#include "scratch_folder.h"

#include "translator/resource_stream.h"

#include <gtest/gtest.h>

namespace {

const unsigned char kBytes[] = {'E', 'P', 'O', 'C'};
const Resource kResources[] = {
    {"PETRAN", kBytes, sizeof kBytes},
    {"EMPTY", kBytes, 0},
};
// Passed as the second argument so that lookups search kResources.
const ResourceModule kModule{kResources};

} // namespace

TEST(ResourceStream, FindsNamesWithoutRegardToCaseAndRefusesEmptyOrMissing)
{
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"PETRAN", true},   {"petran", true}, {"PeTrAn", true},   {"EMPTY", false},
        {"missing", false}, {"", false},      {"PETRAN ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stream = OpenResourceStream(c.name, &kModule);
        EXPECT_EQ(stream != nullptr, c.found);
    }
}

TEST(ResourceStream, ReadsTheBytesWhereTheyLie)
{
    const auto stream = OpenResourceStream("petran", &kModule);
    ASSERT_NE(stream, nullptr);
    // Comparing pointers shows the stream wraps kBytes itself; a copied buffer would have another
    // start.
    EXPECT_EQ(stream->GetInputStreamBuffer()->GetBufferStart(), static_cast<const void*>(kBytes));
    EXPECT_EQ(stream->GetSize(), sizeof kBytes);
    char read[sizeof kBytes] = {};
    EXPECT_EQ(stream->Read(read, sizeof read).LastRead(), sizeof kBytes);
    EXPECT_EQ(std::string(read, sizeof read), "EPOC");
}
