#include "pages/translator_run.h"

#include <wx/process.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include <string>

namespace {

// File names go out in the file system's encoding; anything it can't express goes as UTF-8
// rather than as a null pointer, which would cut the argument vector short.
wxCharBuffer NativeArgument(const wxString& argument)
{
    wxCharBuffer native = argument.fn_str();
    if (!native.data())
        native = argument.utf8_str();
    return native;
}

wxString Decode(const std::string& bytes)
{
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

// Every line of the stream, the last one kept even without a line end; "\r\n" counts as one end.
wxArrayString ReadLines(wxInputStream* stream)
{
    wxArrayString lines;
    if (!stream)
        return lines;
    stream->Reset();
    std::string bytes;
    char chunk[4096];
    for (;;) {
        stream->Read(chunk, sizeof chunk);
        const size_t count = stream->LastRead();
        if (count == 0)
            break;
        bytes.append(chunk, count);
    }
    const wxString text = Decode(bytes);
    size_t start = 0;
    while (start < text.length()) {
        size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = text.length();
        wxString line = text.substr(start, end - start);
        if (line.EndsWith("\r"))
            line.RemoveLast();
        lines.Add(line);
        start = end + 1;
    }
    return lines;
}

int runsInProgress = 0;

} // namespace

bool TranslatorRunInProgress()
{
    return runsInProgress > 0;
}

TranslatorRun RunTranslator(const std::vector<wxString>& arguments)
{
    TranslatorRun run;
    if (arguments.empty())
        return run;

    std::vector<wxCharBuffer> buffers;
    std::vector<const char*> argv;
    buffers.reserve(arguments.size());
    for (const wxString& argument : arguments) {
        buffers.push_back(NativeArgument(argument));
        argv.push_back(buffers.back().data());
    }
    argv.push_back(nullptr);

    wxProcess process;
    process.Redirect();
    // -1 is what the toolkit gives when the program can't be started (also when exec fails in
    // the child); the translator never exits with 255, so -1 means nothing else here.
    ++runsInProgress;
    const long status = wxExecute(argv.data(), wxEXEC_SYNC, &process);
    --runsInProgress;
    run.started = status != -1;
    run.output = ReadLines(process.GetInputStream());
    run.errors = ReadLines(process.GetErrorStream());
    return run;
}
