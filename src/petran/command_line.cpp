#include "petran/command_line.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "petran/message_text.h"
#include "petran/numbers.h"

namespace petran {
namespace {

std::string inQuotes(std::string_view text) { return quoted(text); }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::uint32_t heapValue(std::string_view text, std::string_view what)
{
    if (const auto value = parseFieldValue(text))
        return *value;
    throw UsageError(inQuotes(text) + " is not a valid " + std::string(what) +
                     ": give a number of bytes in decimal digits (or hexadecimal with 0x), "
                     "from 0 to 2147483647");
}

e32::Compression compressionMethod(std::string_view text)
{
    if (equalsIgnoringCase(text, "deflate"))
        return e32::Compression::Deflate;
    if (equalsIgnoringCase(text, "bytepair"))
        return e32::Compression::BytePair;
    throw UsageError(inQuotes(text) + " is not a compression method: use deflate or bytepair");
}

bool isHelpOption(std::string_view arg) { return arg == "-h" || arg == "--help" || arg == "-help"; }

// Walks the arguments, handing out option values and refusing a missing one.
class ArgumentReader {
public:
    explicit ArgumentReader(std::span<const std::string_view> args) : args_(args) {}
    bool done() const { return next_ == args_.size(); }
    std::string_view take() { return args_[next_++]; }
    std::string_view takeValue(std::string_view option, std::string_view what)
    {
        if (done())
            throw UsageError(std::string(option) + " needs " + std::string(what));
        return take();
    }

private:
    std::span<const std::string_view> args_;
    std::size_t next_ = 0;
};

} // namespace

Command parseCommandLine(std::span<const std::string_view> args)
{
    // A request for help wins over anything wrong elsewhere on the line.
    for (std::string_view arg : args) {
        if (arg == "--")
            break;
        if (isHelpOption(arg))
            return Command{};
    }

    Command command;
    std::optional<std::string_view> actionOption; // the option that chose the action
    std::optional<e32::Compression> method;
    std::vector<std::string_view> files;

    auto chooseAction = [&](Action action, std::string_view option) {
        if (actionOption) {
            throw UsageError(*actionOption == option
                                 ? std::string(option) + " is given twice"
                                 : std::string(*actionOption) + " and " + std::string(option) +
                                       " cannot be used together: give one operation at a time");
        }
        actionOption = option;
        command.action = action;
    };

    ArgumentReader reader(args);
    bool optionsEnded = false;
    while (!reader.done()) {
        const std::string_view arg = reader.take();
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-compress") {
            chooseAction(Action::Compress, arg);
        } else if (arg == "-nocompress") {
            chooseAction(Action::Decompress, arg);
        } else if (arg == "-dump") {
            chooseAction(Action::Dump, arg);
        } else if (arg == "-heap") {
            chooseAction(Action::SetHeapSizes, arg);
            command.heapMin = heapValue(reader.takeValue(arg, "two values: the minimum and the maximum heap size"),
                                        "minimum heap size");
            command.heapMax = heapValue(reader.takeValue(arg, "two values: the minimum and the maximum heap size"),
                                        "maximum heap size");
        } else if (arg == "-compressionmethod") {
            if (method)
                throw UsageError("-compressionmethod is given twice");
            method = compressionMethod(reader.takeValue(arg, "a method: deflate or bytepair"));
        } else {
            throw UsageError("unknown option " + inQuotes(arg));
        }
    }

    if (!actionOption)
        throw UsageError("no operation given: use -compress, -nocompress, -heap or -dump");
    if (method) {
        if (command.action != Action::Compress)
            throw UsageError("-compressionmethod belongs with -compress");
        command.method = *method;
    }
    if (command.action == Action::SetHeapSizes && command.heapMax < command.heapMin) {
        throw UsageError("the maximum heap size (" + std::to_string(command.heapMax) +
                         ") is below the minimum heap size (" + std::to_string(command.heapMin) + ")");
    }

    const std::size_t maxFiles = command.action == Action::Dump ? 1 : 2;
    if (files.empty())
        throw UsageError("no input file given");
    if (files.size() > maxFiles) {
        throw UsageError(maxFiles == 1 ? "-dump takes one file; " + inQuotes(files[1]) + " is one too many"
                                       : "too many file names: give the input file and, if wanted, the output file");
    }
    for (std::string_view file : files) {
        if (file.empty())
            throw UsageError("an empty file name was given");
    }
    command.input = std::string(files[0]);
    if (files.size() == 2)
        command.output = std::string(files[1]);
    return command;
}

std::string usageText()
{
    return "Usage:\n"
           "  petran -compress [-compressionmethod deflate|bytepair] IN [OUT]\n"
           "  petran -nocompress IN [OUT]\n"
           "  petran -heap MIN MAX IN [OUT]\n"
           "  petran -dump FILE\n"
           "  petran -h | --help\n"
           "\n"
           "Rewrites a Symbian OS E32 image (an EKA2 executable or DLL):\n"
           "  -compress      compress the image; the method is deflate unless\n"
           "                 -compressionmethod says bytepair\n"
           "  -nocompress    store the image uncompressed\n"
           "  -heap MIN MAX  set the main thread's minimum and maximum heap size in bytes\n"
           "                 (decimal, or hexadecimal with 0x; 0100 is one hundred)\n"
           "  -dump          print the header fields and whether the image is valid\n"
           "\n"
           "Without OUT the input file is rewritten in place; with OUT the input stays\n"
           "as it is and the result goes to OUT. Files are replaced atomically, keep\n"
           "their permission bits, and are left untouched when anything fails.\n"
           "A file without write permission (no owner write bit) is never replaced.\n"
           "\n"
           "Exit status:\n"
           "  0  success (for -dump: the image is valid)\n"
           "  1  the file is not a valid image (for -dump: printed, but invalid)\n"
           "  2  wrong command line\n"
           "  3  a valid image this tool can't handle (e.g. a pre-Symbian-9 image)\n"
           "  4  a file can't be read or written\n"
           "  5  internal error or out of memory\n";
}

} // namespace petran
