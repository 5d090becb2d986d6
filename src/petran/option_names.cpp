#include "petran/option_names.h"

#include <algorithm>
#include <array>

#include "petran/command_line.h"
#include "petran/message_text.h"

namespace petran {
namespace {

struct OptionName {
    std::string_view name;
    std::string_view option; // the name the parser knows it by
};

// Every name petran knows, including the SDK translator's options that only convert PE files, so
// that their short forms are refused as such and not as unknown.
constexpr std::array<OptionName, 39> kOptionNames = {{
    {"-h", "-h"},
    {"-help", "-h"},
    {"-compress", "-compress"},
    {"-nocompress", "-nocompress"},
    {"-compressionmethod", "-compressionmethod"},
    {"-dump", "-dump"},
    {"-info", "-info"},
    {"-v", "-v"},
    {"-heap", "-heap"},
    {"-stack", "-stack"},
    {"-uid1", "-uid1"},
    {"-uid2", "-uid2"},
    {"-uid3", "-uid3"},
    {"-sid", "-sid"},
    {"-vid", "-vid"},
    {"-capability", "-capability"},
    {"-priority", "-priority"},
    {"-version", "-version"},
    {"-fpu", "-fpu"},
    {"-fixed", "-fixed"},
    {"-moving", "-moving"},
    {"-call", "-call"},
    {"-callentrypoint", "-call"},
    {"-nocall", "-nocall"},
    {"-nocallentrypoint", "-nocall"},
    {"-codepaging", "-codepaging"},
    {"-datapaging", "-datapaging"},
    {"-paged", "-paged"},
    {"-unpaged", "-unpaged"},
    {"-defaultpaged", "-defaultpaged"},
    {"-debuggable", "-debuggable"},
    {"-smpsafe", "-smpsafe"},
    {"-sym_name_lkup", "-sym_name_lkup"},
    {"-datalinkaddress", "-datalinkaddress"},
    {"-align-const-section", "-align-const-section"},
    {"-const-section-address-mask", "-const-section-address-mask"},
    {"-allowdlldata", "-allowdlldata"},
    {"-x86imp", "-x86imp"},
    {"--help", "-h"},
}};

std::size_t commonPrefixLength(std::string_view a, std::string_view b)
{
    return static_cast<std::size_t>(std::ranges::mismatch(a, b).in1 - a.begin());
}

} // namespace

OptionMatch matchOption(std::string_view arg)
{
    for (const OptionName& entry : kOptionNames)
        if (entry.name == arg)
            return {entry.option, {}};

    // Shortened: every name that starts with the argument.
    std::vector<const OptionName*> longer;
    for (const OptionName& entry : kOptionNames)
        if (entry.name.starts_with(arg))
            longer.push_back(&entry);
    if (!longer.empty()) {
        if (std::ranges::all_of(longer, [&](const OptionName* e) { return e->option == longer.front()->option; }))
            return {longer.front()->option, {}};
        OptionMatch ambiguous;
        for (const OptionName* e : longer)
            ambiguous.candidates.push_back(e->name);
        std::ranges::sort(ambiguous.candidates);
        return ambiguous;
    }

    // Lengthened: the longest name the argument starts with. Letters that go on to spell part of a
    // longer name ("-compressionmetod") are a misspelling of that name, not letters added.
    const OptionName* start = nullptr;
    for (const OptionName& entry : kOptionNames)
        if (arg.starts_with(entry.name) && (!start || entry.name.size() > start->name.size()))
            start = &entry;
    if (!start)
        return {};
    for (const OptionName& entry : kOptionNames)
        if (commonPrefixLength(entry.name, arg) > start->name.size())
            return {};
    return {start->option, {}};
}

std::string_view optionNamed(std::string_view arg)
{
    const OptionMatch match = matchOption(arg);
    if (!match.option.empty())
        return match.option;
    if (match.candidates.empty())
        throw UsageError("unknown option " + quoted(arg));
    std::string names;
    for (std::size_t i = 0; i < match.candidates.size(); ++i) {
        names += i == 0 ? "" : i + 1 == match.candidates.size() ? " or " : ", ";
        names += match.candidates[i];
    }
    throw UsageError(quoted(arg) + " is ambiguous: it may be " + names + "; write more of the name");
}

} // namespace petran
