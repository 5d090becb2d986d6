/*
 * Turns petran's argument list into a Command, throwing UsageError for anything it can't accept.
 * parseCommandLine first scans for a help request, then walks the arguments with an
 * ArgumentReader: words that aren't options become file names, and each option is resolved by
 * optionNamed and handed to Parser::option. Parser::option reads the option's values with the
 * small value parsers above it and fills command.changes.header. Settings refuses two options that
 * set one setting to different values. Once every argument is read, the compression, the action
 * (Rewrite or Dump) and the file count are settled, since each depends on the whole line.
 */
#include "petran/command_line.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "e32/sdk_dump.h"
#include "e32/settings.h"
#include "e32/text_format.h"
#include "petran/message_text.h"
#include "petran/numbers.h"
#include "petran/option_names.h"

namespace petran {
namespace {

using e32::equalsIgnoringCase;
using e32::Paging;

// Decides between a number and a name for -capability and -priority: "0x10" counts as a number,
// "All-TCB" or "" does not.
bool startsWithDigit(std::string_view text)
{
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// The bound is parseFieldValue's default one; `what` only names the field in the message, such as
// "stack size".
std::uint32_t sizeValue(std::string_view text, std::string_view what)
{
    if (const auto value = parseFieldValue(text))
        return *value;
    throw UsageError(petran::quoted(text) + " is not a valid " + std::string(what) +
                     ": give a number of bytes in decimal digits (or hexadecimal with 0x), "
                     "from 0 to 2147483647");
}

// Used for UID1 to UID3, the secure ID and the vendor ID; the only difference from sizeValue is
// the kMaxIdValue bound.
std::uint32_t idValue(std::string_view text, std::string_view what)
{
    if (const auto value = parseFieldValue(text, kMaxIdValue))
        return *value;
    throw UsageError(petran::quoted(text) + " is not a valid " + std::string(what) +
                     ": give a number in decimal digits or hexadecimal with 0x, from 0 to 0xFFFFFFFF");
}

// Names match in any case, so "Deflate" and "NONE" are both accepted.
e32::Compression compressionMethod(std::string_view text)
{
    if (equalsIgnoringCase(text, "deflate"))
        return e32::Compression::Deflate;
    if (equalsIgnoringCase(text, "bytepair"))
        return e32::Compression::BytePair;
    if (equalsIgnoringCase(text, "none"))
        return e32::Compression::None;
    throw UsageError(petran::quoted(text) + " is not a compression method: use deflate, bytepair or none");
}

std::uint64_t capabilityValue(std::string_view text)
{
    // A number sets the first 32 of the 64 bits and clears the others.
    if (startsWithDigit(text)) {
        if (const auto value = parseFieldValue(text, kMaxIdValue))
            return *value;
        throw UsageError(petran::quoted(text) +
                         " is not a valid capability number: give the capability bits in decimal "
                         "or hexadecimal with 0x, at most 0xFFFFFFFF, or a list of names");
    }
    // Only std::invalid_argument is rewrapped, gaining the option name and the quoted text; any
    // other exception passes through unchanged.
    try {
        return e32::parseCapabilityList(text);
    } catch (const std::invalid_argument& error) {
        throw UsageError(std::string("-capability ") + petran::quoted(text) + ": " + error.what());
    }
}

// A number passes parseFieldValue's upper bound of kHighestPriority and is then checked against
// kLowestPriority; one below that falls through to the error. Text that starts with a digit never
// reaches the name lookup.
std::uint16_t priorityValue(std::string_view text)
{
    if (startsWithDigit(text)) {
        if (const auto value = parseFieldValue(text, e32::kHighestPriority); value && *value >= e32::kLowestPriority)
            return static_cast<std::uint16_t>(*value);
    } else if (const auto value = e32::priorityFromName(text)) {
        return *value;
    }
    throw UsageError(petran::quoted(text) +
                     " is not a process priority: use low, background, foreground, high, windowserver, "
                     "fileserver, realtimeserver, supervisor (all but low and high may be cut to their first "
                     "four letters) or a number from 150 to 950");
}

// The text is split at the first dot and the result is major << 16 | minor: "10.0" gives 0xA0000.
// "10" has no dot, and in "10.1.2" the minor part "1.2" fails the digit check, so both are
// refused.
std::uint32_t versionValue(std::string_view text)
{
    const std::size_t dot = text.find('.');
    const auto part = [&](std::string_view digits) -> std::optional<std::uint32_t> {
        // Only plain decimal digits are allowed, so a 0x form, a sign or a blank in either part is
        // refused before parseFieldValue sees it.
        if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return parseFieldValue(digits, e32::kMaxVersionPart);
    };
    if (dot != std::string_view::npos) {
        const auto major = part(text.substr(0, dot));
        const auto minor = part(text.substr(dot + 1));
        if (major && minor)
            return *major << 16 | *minor;
    }
    throw UsageError(petran::quoted(text) +
                     " is not a version: give MAJOR.MINOR in decimal, such as 10.0, each part from 0 to 32767");
}

// softvfp means no hardware floating point, so it maps to FloatingPoint::None.
e32::FloatingPoint floatingPointValue(std::string_view text)
{
    if (equalsIgnoringCase(text, "softvfp"))
        return e32::FloatingPoint::None;
    if (equalsIgnoringCase(text, "vfpv2"))
        return e32::FloatingPoint::Vfpv2;
    throw UsageError(petran::quoted(text) + " is not a floating point setting: use softvfp or vfpv2");
}

// `option` only names -codepaging or -datapaging in the message.
Paging pagingValue(std::string_view text, std::string_view option)
{
    if (equalsIgnoringCase(text, "paged"))
        return Paging::Paged;
    if (equalsIgnoringCase(text, "unpaged"))
        return Paging::Unpaged;
    if (equalsIgnoringCase(text, "default"))
        return Paging::Default;
    throw UsageError(petran::quoted(text) + " is not a value of " + std::string(option) +
                     ": use paged, unpaged or default");
}

// A lone "-" is not an option name: the size must be above 1.
bool isOptionName(std::string_view arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

bool isHelpOption(std::string_view arg)
{
    // The argument is compared after matchOption resolves it, so any form of the name that
    // resolves to -h counts as a help request.
    return isOptionName(arg) && matchOption(arg).option == "-h";
}

// These are options of the SDK's translator that only convert PE input. They are listed so that
// they get their own message instead of "unknown option". Parser::option checks them after every
// option it handles.
bool isPeOnlyOption(std::string_view option)
{
    static const std::set<std::string_view> kPeOnly = {"-datalinkaddress", "-align-const-section",
                                                       "-const-section-address-mask", "-allowdlldata", "-x86imp"};
    return kPeOnly.contains(option);
}

// Letters of -dump and -info: h header, s security, c code, d data, e exports, i imports.
// No letters at all prints what a file alone prints.
e32::DumpSections dumpSections(std::string_view letters)
{
    // An empty letter string (-dump "") gives what a file alone prints. Otherwise the header is
    // cleared first, so that only the sections whose letters are given get printed. Letters match
    // in any case and may repeat: "cD" prints code and data. Any other letter throws.
    if (letters.empty())
        return e32::kPlainDumpSections;
    e32::DumpSections s;
    s.header = false;
    for (char c : letters) {
        switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'h':
            s.header = true;
            break;
        case 's':
            s.security = true;
            break;
        case 'c':
            s.code = true;
            break;
        case 'd':
            s.data = true;
            break;
        case 'e':
            s.exports = true;
            break;
        case 'i':
            s.imports = true;
            break;
        default:
            throw UsageError(petran::quoted(letters) +
                             " is not a choice of dump sections: use the letters h, s, c, d, e and i");
        }
    }
    return s;
}

// Walks the arguments, handing out option values and refusing a missing one.
class ArgumentReader {
public:
    // The span is not owned: the caller's strings must outlive the reader and the views handed out
    // from it.
    explicit ArgumentReader(std::span<const std::string_view> args) : args_(args) {}
    bool done() const { return next_ == args_.size(); }
    // No bounds check: callers test done() first or go through takeValue.
    std::string_view take() { return args_[next_++]; }
    std::optional<std::string_view> peek() const
    {
        if (done())
            return std::nullopt;
        return args_[next_];
    }
    // True when the argument peek() would return is the final one; -dump uses it to tell section
    // letters from the file name.
    bool nextIsLast() const { return next_ + 1 == args_.size(); }
    // A value is taken even when it starts with '-', so in "-stack -v" the word "-v" goes to the
    // stack size parser and is not read as an option.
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

// Several options may set one setting (-paged and -codepaging, -fixed and -moving); they may
// agree, but not contradict each other.
class Settings {
public:
    // The first claim on a setting records its option and value. A later claim with the same value
    // is accepted, and a different one throws. Example: -fixed claims "fixed" as "on", then
    // -moving claims it as "off", which gives "-fixed and -moving cannot be used together". The
    // seen set already refuses an option given twice, so conflicts here are always between two
    // different options.
    void claim(std::string_view setting, std::string_view option, const std::string& value)
    {
        const auto [it, fresh] = claims_.try_emplace(std::string(setting), std::string(option), value);
        if (fresh || it->second.second == value)
            return;
        const std::string both = it->second.first + " and " + std::string(option);
        // A paging conflict is named in the SDK's translator's words, which scripts may look for.
        if (setting.ends_with("paging"))
            throw UsageError("Conflicting paging options: " + both + " ask for different " + std::string(setting));
        throw UsageError(both + " cannot be used together: they contradict each other");
    }

private:
    // Maps a setting's name to the first option that claimed it and that option's value as text.
    std::map<std::string, std::pair<std::string, std::string>> claims_;
};

// Holds the state of one parse. The reader and the command are references and must outlive it.
struct Parser {
    ArgumentReader& reader;
    Command& command;
    Settings settings;
    // Holds resolved option names, so a second use of an option is caught whatever form of its
    // name is used.
    std::set<std::string, std::less<>> seen;
    // The three compression inputs are only recorded here and combined after the whole line is
    // read, so their order on the line doesn't matter.
    std::optional<e32::Compression> method;
    bool compress = false;
    bool noCompress = false;
    std::string dump;        // -dump or -info, when given
    // Being non-empty is what makes the command a rewrite; the option is also named when a dump
    // option conflicts with it.
    std::string firstChange; // the first option that changes the image, for messages
    // Views into the caller's arguments, in the order given.
    std::vector<std::string_view> files;

    void change(std::string_view option)
    {
        if (firstChange.empty())
            firstChange = option;
    }
    // The enum's integer value is the text compared by Settings, so two options agree exactly when
    // they ask for the same Paging.
    void paging(std::optional<Paging>& field, std::string_view setting, std::string_view option, Paging value)
    {
        settings.claim(setting, option, std::to_string(static_cast<int>(value)));
        field = value;
        change(option);
    }
    void flag(std::optional<bool>& field, std::string_view setting, std::string_view option, bool value)
    {
        settings.claim(setting, option, value ? "on" : "off");
        field = value;
        change(option);
    }
    // Used for options that take one value. These don't claim a Settings entry, so only the seen
    // set guards them against being given twice.
    template <typename T, typename Read>
    void value(std::optional<T>& field, std::string_view option, std::string_view what, Read read)
    {
        field = read(reader.takeValue(option, what));
        change(option);
    }

    void option(std::string_view arg);
};

// `arg` is the resolved name from optionNamed, so each branch tests full option names only.
void Parser::option(std::string_view arg)
{
    e32::HeaderChanges& h = command.changes.header;
    if (arg == "-compress") {
        compress = true;
        change(arg);
    } else if (arg == "-nocompress") {
        noCompress = true;
        change(arg);
    } else if (arg == "-compressionmethod") {
        method = compressionMethod(reader.takeValue(arg, "a method: deflate, bytepair or none"));
        change(arg);
    } else if (arg == "-dump" || arg == "-info") {
        // Only one of -dump and -info may be given; -info also switches to this tool's own report.
        if (!dump.empty())
            throw UsageError(dump + " and " + std::string(arg) + " cannot be used together: give one of them");
        dump = arg;
        command.ownReport = arg == "-info";
        // The letters are optional: a word that is not the last argument (or follows the file) and
        // is not an option says what to print; anything else is the file.
        const auto next = reader.peek();
        // The next word is read as section letters when it exists, is empty or doesn't start with
        // '-', and is either not the last argument or follows a file already seen. "-dump cd FILE"
        // and "FILE -dump cd" print code and data. In "-dump FILE", FILE is last with no file
        // before it, so it stays the file and all six sections print. In "-dump FILE OUT", FILE is
        // read as letters.
        if (next && (next->empty() || next->front() != '-') && (!reader.nextIsLast() || !files.empty()))
            command.dumpSections = dumpSections(reader.take());
        else
            command.dumpSections = dumpSections("hscdei");
    } else if (arg == "-v") {
        // -v doesn't count as a change; whether it fits with the rest is checked in
        // parseCommandLine.
        command.verbose = true;
    } else if (arg == "-heap") {
        // Both values must be present. A maximum equal to the minimum is accepted; only one below
        // it is refused.
        const char* what = "two values: the minimum and the maximum heap size";
        const std::uint32_t min = sizeValue(reader.takeValue(arg, what), "minimum heap size");
        const std::uint32_t max = sizeValue(reader.takeValue(arg, what), "maximum heap size");
        if (max < min) {
            throw UsageError("the maximum heap size (" + std::to_string(max) + ") is below the minimum heap size (" +
                             std::to_string(min) + ")");
        }
        h.heap = e32::HeapSizes{min, max};
        change(arg);
    } else if (arg == "-stack") {
        value(h.stackSize, arg, "a size in bytes", [](std::string_view t) { return sizeValue(t, "stack size"); });
    } else if (arg == "-uid1" || arg == "-uid2" || arg == "-uid3" || arg == "-sid" || arg == "-vid") {
        // Chooses the header field to fill from the option name; all five branches share the same
        // parsing.
        auto& field = arg == "-uid1"   ? h.uid1
                      : arg == "-uid2" ? h.uid2
                      : arg == "-uid3" ? h.uid3
                      : arg == "-sid"  ? h.secureId
                                       : h.vendorId;
        // For -uid1 to -uid3, substr(4) keeps the digit, giving "UID1", "UID2" or "UID3" for the
        // message.
        const std::string what = arg == "-sid"   ? "secure ID"
                                 : arg == "-vid" ? "vendor ID"
                                                 : "UID" + std::string(arg.substr(4));
        // The lambda holds `what` by reference, which is safe because value calls it at once.
        value(field, arg, "a value", [&](std::string_view t) { return idValue(t, what); });
    } else if (arg == "-capability") {
        value(h.capabilities, arg, "a list of capability names or a number", capabilityValue);
    } else if (arg == "-priority") {
        value(h.priority, arg, "a priority name or number", priorityValue);
    } else if (arg == "-version") {
        value(h.moduleVersion, arg, "a version MAJOR.MINOR", versionValue);
    } else if (arg == "-fpu") {
        value(h.floatingPoint, arg, "softvfp or vfpv2", floatingPointValue);
    } else if (arg == "-fixed" || arg == "-moving") {
        // -fixed and -moving claim the same setting with opposite values, so giving both is
        // refused.
        flag(h.fixedAddress, "fixed", arg, arg == "-fixed");
    } else if (arg == "-call" || arg == "-nocall") {
        // The header flag is set by -nocall and cleared by -call.
        flag(h.entryPointNotCalled, "call", arg, arg == "-nocall");
    } else if (arg == "-codepaging" || arg == "-datapaging") {
        // The value is parsed before the Settings claim, so a bad word is reported before any
        // conflict.
        const Paging p = pagingValue(reader.takeValue(arg, "paged, unpaged or default"), arg);
        if (arg == "-codepaging")
            paging(h.codePaging, "code paging", arg, p);
        else
            paging(h.dataPaging, "data paging", arg, p);
    } else if (arg == "-paged" || arg == "-unpaged" || arg == "-defaultpaged") {
        // These claim the same "code paging" setting as -codepaging. "-paged -codepaging paged"
        // therefore agree, while "-paged -codepaging unpaged" gets the paging conflict message.
        paging(h.codePaging, "code paging", arg,
               arg == "-paged"     ? Paging::Paged
               : arg == "-unpaged" ? Paging::Unpaged
                                   : Paging::Default);
    } else if (arg == "-debuggable") {
        // These three flags are only ever set here; no option clears them.
        h.debuggable = true;
        change(arg);
    } else if (arg == "-smpsafe") {
        h.smpSafe = true;
        change(arg);
    } else if (arg == "-sym_name_lkup") {
        h.symbolLookup = true;
        change(arg);
    } else if (isPeOnlyOption(arg)) {
        throw UsageError(std::string(arg) + " is only for PE input, which this tool does not convert: it changes "
                                            "existing E32 images");
    } else {
        // Reached by any resolved name that no branch above handles.
        throw UsageError("unknown option " + petran::quoted(arg));
    }
}

} // namespace

// Parsing goes in four steps: the help scan, then the argument walk, then the choice of
// compression and action, then the file checks. Every error is a UsageError.
Command parseCommandLine(std::span<const std::string_view> args)
{
    // A request for help wins over anything wrong elsewhere on the line.
    for (std::string_view arg : args) {
        // The scan stops at "--", so in "-- -h" the "-h" is a file name, not a help request.
        if (arg == "--")
            break;
        // A default-constructed Command comes back before anything else on the line is checked,
        // even an unknown option.
        if (isHelpOption(arg))
            return Command{};
    }

    Command command;
    ArgumentReader reader(args);
    // Aggregate initialisation: the braces follow Parser's member order, so adding or reordering a
    // member means changing this line.
    Parser parser{reader, command, {}, {}, {}, false, false, {}, {}, {}};
    bool optionsEnded = false;
    while (!reader.done()) {
        const std::string_view arg = reader.take();
        // A word is a file name when it comes after "--", is empty, doesn't start with '-', or is
        // exactly "-".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            parser.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else {
            // Options are resolved first so that the duplicate check and the dispatch both work on
            // the full name.
            const std::string_view option = optionNamed(arg);
            if (!parser.seen.insert(std::string(option)).second)
                throw UsageError(std::string(option) + " is given twice");
            parser.option(option);
        }
    }

    // A method compresses without -compress; -nocompress wins over both, wherever it stands.
    if (parser.noCompress)
        command.changes.compression = e32::Compression::None;
    else if (parser.method)
        command.changes.compression = parser.method;
    else if (parser.compress)
        command.changes.compression = e32::Compression::Deflate;

    // A change and a dump are exclusive; -v also needs a change, because it prints the rewritten
    // file.
    const bool changes = !parser.firstChange.empty();
    const bool dump = !parser.dump.empty();
    if (dump && changes)
        throw UsageError(parser.firstChange + " and " + parser.dump +
                         " cannot be used together: give one operation at a time");
    if (dump && command.verbose)
        throw UsageError("-v belongs with options that change the image; " + parser.dump + " prints on its own");
    // With a change, dumpSections is reset to what -v prints of the new file.
    if (changes) {
        command.action = Action::Rewrite;
        command.dumpSections = e32::kPlainDumpSections; // what -v prints of the new file
    } else {
        command.action = Action::Dump;
        if (!dump) // a file alone, or -v alone: everything but the capability names
            command.dumpSections = e32::kPlainDumpSections;
        // A lone -v gives a plain dump, and the verbose flag is dropped so it doesn't carry into
        // the dump.
        command.verbose = false;
    }

    const std::vector<std::string_view>& files = parser.files;
    if (files.empty())
        throw UsageError("no input file given");
    // A dump takes exactly one file. Without any option, "IN OUT" is reported as a missing
    // operation rather than as an extra file.
    if (command.action == Action::Dump && files.size() > 1) {
        throw UsageError(dump ? parser.dump + " takes one file; " + petran::quoted(files[1]) + " is one too many"
                              : "no operation given: name an option that changes IN before writing OUT "
                                "(a file alone is printed)");
    }
    // A rewrite takes IN, or IN and OUT.
    if (files.size() > 2)
        throw UsageError("too many file names: give the input file and, if wanted, the output file");
    // An empty name can come in as "" on the line or after "--", and is refused here.
    for (std::string_view file : files) {
        if (file.empty())
            throw UsageError("an empty file name was given");
    }
    command.input = std::string(files[0]);
    // Without OUT, output stays unset, which means the input is rewritten in place.
    if (files.size() == 2)
        command.output = std::string(files[1]);
    return command;
}

// The help text states the exit statuses and the order of the changes, which the rest of the tool
// has to keep to.
std::string usageText()
{
    return "Usage:\n"
           "  petran [OPTIONS] IN [OUT]     change an image: IN in place, or write OUT\n"
           "  petran -compressionmethod deflate|bytepair|none IN [OUT]\n"
           "  petran -compress | -nocompress IN [OUT]\n"
           "  petran -heap MIN MAX IN [OUT]\n"
           "  petran -dump [hscdei] FILE    print an image as the SDK's translator does\n"
           "  petran FILE                   the same as -dump hcdei\n"
           "  petran -info [hscdei] FILE    this tool's own report, with its checks\n"
           "  petran -h | --help\n"
           "\n"
           "Compression (an image keeps its compression unless one is named here):\n"
           "  -compress                 compress; deflate unless -compressionmethod says\n"
           "  -compressionmethod M      compress with deflate or bytepair; none stores the\n"
           "                            image uncompressed (-compress is not needed)\n"
           "  -nocompress               store the image uncompressed; wins over the others\n"
           "\n"
           "Memory (sizes in bytes: decimal, or hexadecimal with 0x; 0100 is one hundred):\n"
           "  -heap MIN MAX             the main thread's minimum and maximum heap size\n"
           "  -stack SIZE               the main thread's stack size\n"
           "\n"
           "Identity and security (values up to 0xFFFFFFFF):\n"
           "  -uid1 UID                 UID1; must agree with the image being an EXE or DLL\n"
           "  -uid2 UID, -uid3 UID      UID2, UID3 (the UID checksum follows; -uid3 leaves\n"
           "                            the secure ID as it is)\n"
           "  -sid SID, -vid VID        secure ID, vendor ID\n"
           "  -capability LIST          replaces all capabilities: names joined by +, - or\n"
           "                            blanks (ReadUserData+WriteUserData, All-TCB, None),\n"
           "                            or the first 32 bits as a number\n"
           "\n"
           "Process:\n"
           "  -priority P               low, background, foreground, high, windowserver,\n"
           "                            fileserver, realtimeserver, supervisor (all but low\n"
           "                            and high may be cut to 4 letters), or 150 to 950\n"
           "  -version M.m              the module version, e.g. 10.0 (each part 0-32767)\n"
           "  -fixed | -moving          fixed-address EXE or not\n"
           "  -call | -nocall           clear or set flag 0x2, \"Entry points are not\n"
           "                            called\" (also -callentrypoint, -nocallentrypoint)\n"
           "  -fpu softvfp|vfpv2        floating point: software or VFPv2 hardware\n"
           "  -debuggable               mark the image debuggable\n"
           "  -smpsafe                  mark the image safe on several CPUs\n"
           "  -sym_name_lkup            accepted and changes nothing: only the linker can\n"
           "                            add the symbol table flag 0x400 announces\n"
           "\n"
           "Demand paging:\n"
           "  -codepaging paged|unpaged|default, -datapaging paged|unpaged|default\n"
           "  -paged | -unpaged | -defaultpaged    the same as -codepaging\n"
           "\n"
           "Output:\n"
           "  -dump [hscdei]            print, line for line as the SDK's translator does:\n"
           "                            h header, s capability names, c code, d data,\n"
           "                            e exports, i imports (all without letters; \"\"\n"
           "                            prints what FILE alone prints). An image that\n"
           "                            translator refuses gets the -info report.\n"
           "  -info [hscdei]            this tool's own report: every field by name, the\n"
           "                            checks and the verdict (s: SID, VID, capabilities)\n"
           "  -v                        after a change, print the new file as FILE alone\n"
           "                            does\n"
           "  --                        ends the options: a file name may then start with -\n"
           "\n"
           "Option names may be shortened (-fi is -fixed, -pri is -priority) as long as\n"
           "only one option fits. Several options make one rewrite. The changes are made\n"
           "in this order: UIDs, secure ID, vendor ID, capabilities, version, priority,\n"
           "heap, stack, flags, compression; the result is validated once, at the end.\n"
           "Options that contradict each other are refused. -priority and -fixed/-moving\n"
           "leave a DLL's field as it is, with a warning.\n"
           "Options of the SDK's translator that only convert PE files are refused: this\n"
           "tool changes existing E32 images and does not convert PE input.\n"
           "A changed image must be signed again before a phone installs it.\n"
           "\n"
           "Images of Symbian OS 6 to 8.1 (before Symbian 9: S60 1st and 2nd edition,\n"
           "UIQ 2, N-Gage; header formats original and J) are read, checked and dumped\n"
           "with their own fields (CPU, code checksum; no security settings). They take\n"
           "-heap, -stack, -uid1/2/3, -priority, -fixed/-moving and -call/-nocall, each\n"
           "in its own bytes (no header CRC is written; the code checksum is kept). A J\n"
           "image can be deflated or stored uncompressed; an image of the original format\n"
           "has no compression field and stays uncompressed. Bytepair, -sid, -vid,\n"
           "-capability, -version, paging, -fpu, -debuggable, -smpsafe and\n"
           "-sym_name_lkup have no place in these headers and are refused (status 2).\n"
           "\n"
           "Where this tool differs from the SDK's translator, on purpose:\n"
           "  - an image keeps its compression unless the command line names one (the\n"
           "    SDK's translator deflates every image it rewrites);\n"
           "  - the debuggable (0x800) and SMP-safe (0x4000) flags are kept on every\n"
           "    rewrite (the SDK's translator drops them unless they are given again);\n"
           "  - a leading zero does not make a number octal, and a number with anything\n"
           "    after it is refused;\n"
           "  - its exit statuses and messages are its own (below).\n"
           "\n"
           "Without OUT the input file is rewritten in place; with OUT the input stays\n"
           "as it is and the result goes to OUT. Files are replaced atomically, keep\n"
           "their permission bits, and are left untouched when anything fails.\n"
           "A file without write permission (no owner write bit) is never replaced.\n"
           "\n"
           "Exit status:\n"
           "  0  success (for a dump: the image is valid)\n"
           "  1  the file is not a valid image (for a dump: printed, but invalid)\n"
           "  2  wrong command line, or a change this image cannot take\n"
           "  3  a valid image this tool can't handle (e.g. an unknown compression)\n"
           "  4  a file can't be read or written\n"
           "  5  internal error or out of memory\n";
}

} // namespace petran
