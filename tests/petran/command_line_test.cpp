/*
 * Tests parseCommandLine, which turns arguments into a Command: its action, its input and optional
 * output file, a requested compression and header changes. The direct tests check whole commands.
 * CompressionOptionsTest checks the resulting form for each combination of compression options.
 * CommandLineErrorTest checks that each bad line throws a UsageError whose text contains a given
 * part.
 */
#include <gtest/gtest.h>

#include <vector>

#include "petran/command_line.h"

namespace petran {
namespace {

// Lets each test pass a braced list of arguments.
Command parse(std::vector<std::string_view> args)
{
    return parseCommandLine(args);
}

TEST(CommandLineTest, ReadsTheFormsTheDesktopProgramRuns)
{
    const Command deflate = parse({"-compress", "-compressionmethod", "deflate", "a.dll"});
    EXPECT_EQ(deflate.action, Action::Rewrite);
    EXPECT_EQ(deflate.changes.compression, e32::Compression::Deflate);
    // A compression option alone changes no header field.
    EXPECT_FALSE(deflate.changes.header.any());
    EXPECT_EQ(deflate.input, "a.dll");
    EXPECT_FALSE(deflate.output);

    const Command bytepair = parse({"-compress", "-compressionmethod", "bytepair", "a.dll"});
    EXPECT_EQ(bytepair.changes.compression, e32::Compression::BytePair);

    EXPECT_EQ(parse({"-nocompress", "a.dll"}).changes.compression, e32::Compression::None);

    const Command heap = parse({"-heap", "100000", "4000000", "a.exe"});
    EXPECT_EQ(heap.action, Action::Rewrite);
    ASSERT_TRUE(heap.changes.header.heap);
    EXPECT_EQ(heap.changes.header.heap->min, 100000u);
    EXPECT_EQ(heap.changes.header.heap->max, 4000000u);
    // No compression is set, so the image keeps the form it already has.
    EXPECT_FALSE(heap.changes.compression) << "a heap change keeps the image's compression";
    EXPECT_EQ(heap.input, "a.exe");
}

TEST(CommandLineTest, ReadsTheOtherForms)
{
    const Command withOutput = parse({"-nocompress", "in.dll", "out.dll"});
    EXPECT_EQ(withOutput.input, "in.dll");
    EXPECT_EQ(withOutput.output, "out.dll");

    // Options may follow the files, the method may come first, its name in any case.
    const Command reordered = parse({"a.dll", "-compressionmethod", "BytePair", "-compress"});
    EXPECT_EQ(reordered.changes.compression, e32::Compression::BytePair);
    EXPECT_EQ(reordered.input, "a.dll");

    EXPECT_EQ(parse({"-compress", "a.dll"}).changes.compression, e32::Compression::Deflate);
    // "0x10" is read as hexadecimal 16, while "0100" is read as decimal 100, not octal.
    EXPECT_EQ(parse({"-heap", "0x10", "0100", "a.exe"}).changes.header.heap->max, 100u);
    EXPECT_EQ(parse({"-dump", "a.dll"}).action, Action::Dump);

    // "--" ends the options, so the following name is taken as a file even though it starts with
    // '-'.
    const Command dashed = parse({"-nocompress", "--", "-odd name.dll"});
    EXPECT_EQ(dashed.input, "-odd name.dll");

    const Command minusTcb = parse({"-capability", "-TCB", "a.exe"});
    EXPECT_EQ(minusTcb.changes.header.capabilities, 0u) << "a value may start with '-'";

    EXPECT_EQ(parse({"-h"}).action, Action::Help);
    // "-hel" is an unambiguous prefix of -help.
    EXPECT_EQ(parse({"-hel", "a.exe"}).action, Action::Help);
    EXPECT_EQ(parse({"--help"}).action, Action::Help);
    // Help is chosen even when an earlier -heap value is not a number.
    EXPECT_EQ(parse({"-heap", "x", "--help"}).action, Action::Help) << "help wins wherever it is";
}

// The form the body is written in, as the SDK's translator reads its compression options, except
// that petran keeps the image's form when none is named.
struct CompressionCase {
    std::vector<std::string_view> args;
    // nullopt means no form is named, so the image keeps its own.
    std::optional<e32::Compression> form;
};

class CompressionOptionsTest : public testing::TestWithParam<CompressionCase> {};

TEST_P(CompressionOptionsTest, NameTheForm)
{
    std::vector<std::string_view> args = GetParam().args;
    // Every case gets the same input file appended.
    args.push_back("a.dll");
    EXPECT_EQ(parse(args).changes.compression, GetParam().form);
}

using e32::Compression;
// The cases show that -nocompress beats every other option in either order, that
// -compressionmethod overrides -compress, and that -compress alone means deflate. "-compressi" is
// an accepted prefix of -compressionmethod, and an unrelated option leaves the form unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompressionOptionsTest,
    testing::Values(CompressionCase{{"-compress"}, Compression::Deflate},
                    CompressionCase{{"-compressionmethod", "deflate"}, Compression::Deflate},
                    CompressionCase{{"-compressionmethod", "bytepair"}, Compression::BytePair},
                    CompressionCase{{"-compressionmethod", "none"}, Compression::None},
                    CompressionCase{{"-compress", "-compressionmethod", "none"}, Compression::None},
                    CompressionCase{{"-compressionmethod", "bytepair", "-compress"}, Compression::BytePair},
                    CompressionCase{{"-nocompress", "-compress"}, Compression::None},
                    CompressionCase{{"-compress", "-nocompress"}, Compression::None},
                    CompressionCase{{"-nocompress", "-compressionmethod", "bytepair"}, Compression::None},
                    CompressionCase{{"-compressionmethod", "deflate", "-nocompress"}, Compression::None},
                    CompressionCase{{"-compress", "-compressionmethod", "bytepair", "-nocompress"}, Compression::None},
                    CompressionCase{{"-compressi", "none"}, Compression::None},
                    CompressionCase{{"-stack", "0x1000"}, std::nullopt}));

struct UsageCase {
    std::vector<std::string_view> args;
    std::string messagePart; // what the message must say
};

class CommandLineErrorTest : public testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineErrorTest, RefusesWithAMessage)
{
    // Only UsageError is caught here, so any other exception fails the test.
    try {
        parse(GetParam().args);
        // Reached only when parsing did not throw.
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().messagePart), std::string::npos) << error.what();
    }
}

// Each bad line is paired with a part of its message. These cover bad heap values and their order,
// a missing or repeated value, an unknown method, ambiguous or unknown options, wrong file counts,
// and dump section letters and conflicts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrorTest,
    testing::Values(
        UsageCase{{"-heap", "4MB", "8000000", "a.exe"}, "\"4MB\" is not a valid minimum heap size"},
        UsageCase{{"-heap", "100000", "-5", "a.exe"}, "\"-5\" is not a valid maximum heap size"},
        UsageCase{{"-heap", "100000", "", "a.exe"}, "\"\" is not a valid maximum"},
        UsageCase{{"-heap", "100000", "4000000 -nocompress", "a.exe"}, "\"4000000 -nocompress\" is not a valid"},
        UsageCase{{"-heap", "100000", "0x80000000", "a.exe"}, "\"0x80000000\""},
        UsageCase{{"-heap", "100000", "99999", "a.exe"},
                  "maximum heap size (99999) is below the minimum heap size (100000)"},
        UsageCase{{"-heap", "100000"}, "-heap needs two values"},
        UsageCase{{"-compress", "-compressionmethod"}, "-compressionmethod needs a method"},
        UsageCase{{"-compressionmethod", "bytepair", "-compressionmethod", "none", "a.dll"}, "given twice"},
        UsageCase{{"-compress", "-compressionmethod", "zip", "a.dll"}, "\"zip\" is not a compression method"},
        UsageCase{{"-compress", "-compressionmethod", "deflate", "-compressionmethod", "deflate", "a.dll"},
                  "given twice"},
        UsageCase{{"-heap", "1", "2", "-heap", "1", "2", "a.exe"}, "-heap is given twice"},
        UsageCase{{"-compres", "a.dll"}, "\"-compres\" is ambiguous: it may be -compress or -compressionmethod"},
        UsageCase{{"-uid", "1", "a.dll"}, "\"-uid\" is ambiguous: it may be -uid1, -uid2 or -uid3"},
        UsageCase{{"-he", "1", "2", "a.dll"}, "\"-he\" is ambiguous: it may be -heap or -help"},
        UsageCase{{"-uid4", "1", "a.dll"}, "unknown option \"-uid4\""},
        UsageCase{{"-TCB", "a.dll"}, "unknown option \"-TCB\""},
        UsageCase{{"a.dll", "b.dll"}, "no operation given"}, UsageCase{{"-nocompress"}, "no input file given"},
        UsageCase{{"-nocompress", ""}, "empty file name"},
        UsageCase{{"-nocompress", "a", "b", "c"}, "too many file names"},
        UsageCase{{"-dump", "h", "a", "b"}, "-dump takes one file"},
        UsageCase{{"-info", "a", "b"}, "\"a\" is not a choice of dump sections: use the letters h, s, c, d, e and i"},
        UsageCase{{"-dump", "hx", "a.dll"}, "\"hx\" is not a choice of dump sections"},
        UsageCase{{"-dump", "h", "-info", "a.dll"}, "-dump and -info cannot be used together"},
        UsageCase{{"-info", "-nocompress", "a.dll"}, "-nocompress and -info cannot be used together"}));

} // namespace
} // namespace petran
