// Option names as scripts for the SDK's translator write them: cut short, or with letters added.
#include <gtest/gtest.h>

#include "petran/option_names.h"

namespace petran {
namespace {

struct NameCase {
    std::string_view arg;
    std::string_view option; // empty: no single option
    std::vector<std::string_view> candidates = {};
};

class OptionNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(OptionNameTest, NamesOneOptionOrSaysWhichFit)
{
    const OptionMatch match = matchOption(GetParam().arg);
    EXPECT_EQ(match.option, GetParam().option) << GetParam().arg;
    EXPECT_EQ(match.candidates, GetParam().candidates) << GetParam().arg;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionNameTest,
    testing::Values(
        // Shortened forms the SDK's translator accepts.
        NameCase{"-fi", "-fixed"}, NameCase{"-mo", "-moving"}, NameCase{"-pri", "-priority"},
        // Its long forms of -call and -nocall, and a name with letters added.
        NameCase{"-callentrypoint", "-call"}, NameCase{"-nocallentrypoint", "-nocall"}, NameCase{"-calls", "-call"},
        NameCase{"-nocalls", "-nocall"}, NameCase{"-callentrypoints", "-call"},
        // A whole name wins over the longer names it starts.
        NameCase{"-call", "-call"}, NameCase{"-v", "-v"}, NameCase{"-compress", "-compress"},
        NameCase{"-uid1", "-uid1"}, NameCase{"-h", "-h"},
        // Shortened to a start that several names share, all of them one option.
        NameCase{"-cal", "-call"}, NameCase{"-nocal", "-nocall"},
        NameCase{"-compressi", "-compressionmethod"}, NameCase{"-ve", "-version"}, NameCase{"-x86", "-x86imp"},
        // Several options fit: none is picked.
        NameCase{"-ca", "", {"-call", "-callentrypoint", "-capability"}},
        NameCase{"-compr", "", {"-compress", "-compressionmethod"}},
        NameCase{"-de", "", {"-debuggable", "-defaultpaged"}},
        NameCase{"-p", "", {"-paged", "-priority"}},
        // Letters that go on to spell part of a longer name are a misspelling of it.
        NameCase{"-compressionmetod", ""}, NameCase{"-nocallentry", "-nocall"}, NameCase{"-nocallentyrpoint", ""},
        NameCase{"-uid4", ""}, NameCase{"-TCB", ""}, NameCase{"-5", ""}));

} // namespace
} // namespace petran
