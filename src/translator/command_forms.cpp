/*
 * Builds the translator's argument vectors for compressing, decompressing and changing the heap
 * size, and the text that shows such a vector.
 */
#include "translator/command_forms.h"

wxString TranslatorCommand::DisplayText() const
{
    wxString text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Only the first and last arguments are quoted: {t, -nocompress, f} shows as "t"
        // -nocompress "f", and a lone argument is quoted once.
        const bool quoted = i == 0 || i + 1 == arguments.size();
        if (i > 0)
            text << ' ';
        text << (quoted ? "\"" + arguments[i] + "\"" : arguments[i]);
    }
    return text;
}

CompressionMethod CompressionMethodFromSelection(int selection)
{
    // Any selection but 1, such as 0 or -1, gives Deflate.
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
