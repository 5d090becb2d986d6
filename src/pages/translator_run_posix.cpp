#include "pages/translator_run_platform.h"

#include <wx/utils.h>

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

} // namespace

long ExecuteAndWait(const std::vector<wxString>& arguments, wxProcess& process)
{
    std::vector<wxCharBuffer> buffers;
    std::vector<const char*> argv;
    buffers.reserve(arguments.size());
    for (const wxString& argument : arguments) {
        buffers.push_back(NativeArgument(argument));
        argv.push_back(buffers.back().data());
    }
    argv.push_back(nullptr);
    return wxExecute(argv.data(), wxEXEC_SYNC | wxEXEC_NODISABLE, &process);
}
