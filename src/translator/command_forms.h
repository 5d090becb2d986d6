#pragma once
// The four ways the processing page runs the translator. Each command comes in two shapes: the
// text shown to people (and kept by the page as its last command), and the argument vector that
// is actually executed, so that no typed value or file name can turn into extra options.
#include <wx/string.h>

#include <vector>

struct TranslatorCommand {
    wxString text;                   // quoted command line, for display only
    std::vector<wxString> arguments; // what runs: arguments[0] is the translator itself
};

enum class CompressionMethod { Deflate, BytePair };

// The radio box index as the page keeps it: 1 is bytepair, anything else deflate.
CompressionMethod CompressionMethodFromSelection(int selection);

TranslatorCommand CompressCommand(CompressionMethod method, const wxString& translator,
                                  const wxString& target);
TranslatorCommand DecompressCommand(const wxString& translator, const wxString& target);
// `heapMax` goes to the translator exactly as typed, as one argument; the minimum is always 100000.
TranslatorCommand ChangeHeapSizeCommand(const wxString& translator, const wxString& heapMax,
                                        const wxString& target);
