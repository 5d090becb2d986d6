#pragma once
// The four ways the processing page runs the translator. A command is its argument vector, which
// is what runs (no shell splits it again, so no typed value or file name can turn into extra
// options); the text people see is made from it.
#include <wx/string.h>

#include <vector>

struct TranslatorCommand {
    std::vector<wxString> arguments; // arguments[0] is the translator itself

    // The command as the log shows it and the page keeps it: the translator and the target file in
    // double quotes, the options between them as they are, one blank between each.
    wxString DisplayText() const;
};

enum class CompressionMethod { Deflate, BytePair };

// The radio box index as the page keeps it: 1 is bytepair, anything else deflate.
CompressionMethod CompressionMethodFromSelection(int selection);

TranslatorCommand CompressCommand(CompressionMethod method, const wxString& translator, const wxString& target);
TranslatorCommand DecompressCommand(const wxString& translator, const wxString& target);
// `heapMax` goes to the translator exactly as typed, as one argument; the minimum is always 100000.
TranslatorCommand ChangeHeapSizeCommand(const wxString& translator, const wxString& heapMax, const wxString& target);
