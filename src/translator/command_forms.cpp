#include "translator/command_forms.h"

wxString TranslatorCommand::DisplayText() const
{
    wxString text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool quoted = i == 0 || i + 1 == arguments.size();
        if (i > 0)
            text << ' ';
        text << (quoted ? "\"" + arguments[i] + "\"" : arguments[i]);
    }
    return text;
}

CompressionMethod CompressionMethodFromSelection(int selection)
{
    return selection == 1 ? CompressionMethod::BytePair : CompressionMethod::Deflate;
}

TranslatorCommand CompressCommand(CompressionMethod method, const wxString& translator, const wxString& target)
{
    const char* name = method == CompressionMethod::BytePair ? "bytepair" : "deflate";
    return {{translator, "-compress", "-compressionmethod", name, target}};
}

TranslatorCommand DecompressCommand(const wxString& translator, const wxString& target)
{
    return {{translator, "-nocompress", target}};
}

TranslatorCommand ChangeHeapSizeCommand(const wxString& translator, const wxString& heapMax, const wxString& target)
{
    return {{translator, "-heap", "100000", heapMax, target}};
}

wxString WindowsCommandLine(const std::vector<wxString>& arguments)
{
    wxString line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const wxString& argument = arguments[i];
        if (i > 0)
            line << ' ';
        if (i == 0) {
            line << '"' << argument << '"';
            continue;
        }
        if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == wxString::npos) {
            line << argument;
            continue;
        }
        // Inside quotes, backslashes are plain unless a run of them stands before a quote: then
        // each one is doubled, and the quote gets one more to make it a plain quote. The closing
        // quote counts too, so a run at the end is doubled.
        line << '"';
        std::size_t backslashes = 0;
        for (const wxUniChar c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"')
                line << wxString(2 * backslashes + 1, '\\');
            else
                line << wxString(backslashes, '\\');
            backslashes = 0;
            line << c;
        }
        line << wxString(2 * backslashes, '\\') << '"';
    }
    return line;
}
