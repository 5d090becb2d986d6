#include "translator/command_forms.h"

CompressionMethod CompressionMethodFromSelection(int selection)
{
    return selection == 1 ? CompressionMethod::BytePair : CompressionMethod::Deflate;
}

TranslatorCommand CompressCommand(CompressionMethod method, const wxString& translator,
                                  const wxString& target)
{
    const wxString name = method == CompressionMethod::BytePair ? "bytepair" : "deflate";
    return {wxString::Format("\"%s\" -compress -compressionmethod %s \"%s\"", translator, name, target),
            {translator, "-compress", "-compressionmethod", name, target}};
}

TranslatorCommand DecompressCommand(const wxString& translator, const wxString& target)
{
    return {wxString::Format("\"%s\" -nocompress \"%s\"", translator, target),
            {translator, "-nocompress", target}};
}

TranslatorCommand ChangeHeapSizeCommand(const wxString& translator, const wxString& heapMax,
                                        const wxString& target)
{
    return {wxString::Format("\"%s\" -heap 100000 %s \"%s\"", translator, heapMax, target),
            {translator, "-heap", "100000", heapMax, target}};
}
