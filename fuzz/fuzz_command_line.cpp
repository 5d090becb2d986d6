// Command-line path: arguments made of option names, values and raw text, parsed and carried out
// on a small valid image held in memory (the same steps as a run, without the file). Only usage
// errors and the library's own errors are expected; a crash or any other exception is a finding.
#include "support/image_fixture.h"
#include "e32/error.h"
#include "e32/operations.h"
#include "e32/sdk_dump.h"
#include "petran/command_line.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What a byte below the table's size stands for; any other byte starts a raw argument.
constexpr std::string_view kTokens[] = {"-compress",
                                        "-nocompress",
                                        "-compressionmethod",
                                        "deflate",
                                        "bytepair",
                                        "-heap",
                                        "-stack",
                                        "-uid1",
                                        "-uid2",
                                        "-uid3",
                                        "-sid",
                                        "-vid",
                                        "-capability",
                                        "-priority",
                                        "-version",
                                        "-fpu",
                                        "-fixed",
                                        "-moving",
                                        "-call",
                                        "-nocall",
                                        "-codepaging",
                                        "-datapaging",
                                        "-paged",
                                        "-unpaged",
                                        "-defaultpaged",
                                        "-debuggable",
                                        "-smpsafe",
                                        "-sym_name_lkup",
                                        "-dump",
                                        "-info",
                                        "",
                                        "-v",
                                        "--",
                                        "-h",
                                        "-datalinkaddress",
                                        "-x86imp",
                                        "image",
                                        "out",
                                        "hscdei",
                                        "h",
                                        "ce",
                                        "0",
                                        "0x1000",
                                        "0x7FFFFFFF",
                                        "0x80000000",
                                        "0xFFFFFFFF",
                                        "4096",
                                        "1048576",
                                        "0x10000079",
                                        "0x1000007A",
                                        "All-TCB",
                                        "ReadUserData+WriteUserData",
                                        "None",
                                        "-All",
                                        "TCB -DRM",
                                        "All+None",
                                        "low",
                                        "back",
                                        "windowserver",
                                        "sup",
                                        "350",
                                        "10.0",
                                        "32767.32768",
                                        "1.",
                                        "softvfp",
                                        "vfpv2",
                                        "paged",
                                        "unpaged",
                                        "default",
                                        "",
                                        "-",
                                        "+",
                                        " ",
                                        "Location",
                                        // Long forms, the stored method and shortened names.
                                        "none",
                                        "-callentrypoint",
                                        "-nocallentrypoint",
                                        "-ca",
                                        "-calls",
                                        "-fi",
                                        "-mo",
                                        "-pri",
                                        "-compressionmetod",
                                        "150",
                                        "950",
                                        "149",
                                        "951"};

// Turns the fuzzer's bytes into at most 64 arguments. A byte below the table's size becomes that
// token; any other byte starts a raw argument, made of the bytes after it up to a zero or the end,
// without the starting byte itself. For example, the bytes 0, 200, 'a', 'b', 0, 1 give
// "-compress", "ab", "-nocompress", since 200 lies past the table's end.
std::vector<std::string> arguments(std::span<const std::uint8_t> data)
{
    std::vector<std::string> args;
    std::size_t at = 0;
    // The cap of 64 keeps each run's parse short, however long the input is; the bytes after the
    // cap are ignored.
    while (at < data.size() && args.size() < 64) {
        // Zero is always below the table's size, so a zero right after a raw argument's end is
        // never read as a terminator here; it picks the first token.
        const std::uint8_t pick = data[at++];
        if (pick < std::size(kTokens)) {
            args.emplace_back(kTokens[pick]);
            continue;
        }
        // A raw argument: the bytes up to the next zero.
        std::string raw;
        // A raw argument may be empty, when its starting byte is followed at once by a zero or by
        // the end of the input.
        while (at < data.size() && data[at] != 0)
            raw += static_cast<char>(data[at++]);
        // Steps over the terminating zero. At the end of the input this moves past the size, which
        // the outer loop's condition then stops on.
        ++at;
        args.push_back(std::move(raw));
    }
    // The strings are returned by value; the views built from them in the entry point depend on
    // this vector living to the end of that call.
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The fixture image is built once and shared by every run, so each input is tried against the
    // same valid bytes.
    static const std::vector<std::uint8_t> image = quarnel::test::Fixture().bytes();
    const std::vector<std::string> args = arguments({data, size});
    // The parser takes views, which point into the strings of `args`, so `args` must outlive
    // `command`'s use of them.
    const std::vector<std::string_view> views(args.begin(), args.end());
    petran::Command command;
    // Only a usage error counts as an expected refusal. Any other exception thrown by the parser
    // leaves the entry point and is reported as a finding.
    try {
        command = petran::parseCommandLine(views);
    } catch (const petran::UsageError&) {
        return 0;
    }
    // The help text is built only to run its code; the text itself is thrown away.
    if (command.action == petran::Action::Help) {
        (void)petran::usageText();
        return 0;
    }
    // Dump runs on the fixture rather than on a file. Whether the library's own report or the
    // SDK-style one is used depends on the parsed options, and the output goes to a discarded
    // stream. Exceptions from either dump are not caught here.
    if (command.action == petran::Action::Dump) {
        std::ostringstream text;
        if (command.ownReport)
            (void)e32::dumpImage(image, text, command.dumpSections);
        else
            (void)e32::printDump(image, command.input, command.dumpSections, text);
        return 0;
    }
    // Library errors from the rewrite, and from the check that follows it, are accepted. An image
    // that is written but then fails validation stops the process at once with a trap.
    try {
        const e32::Rewritten result = e32::rewriteImage(image, command.changes);
        // Whatever the options, what is written must pass every check an input gets.
        if (!e32::dumpImage(result.file).valid)
            __builtin_trap();
    } catch (const e32::Error&) {
    }
    // Zero tells the fuzzer the input was handled; a finding shows up only as a crash, a trap or
    // an escaped exception.
    return 0;
}
