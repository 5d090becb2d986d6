// petran: the E32 image translator's command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "petran/platform.h"
#include "petran/run.h"

namespace {

// Whatever goes wrong, the status stays in the tool's range: an abort would read as a crash.
void onTerminate()
{
    std::fputs("petran: internal error\n", stderr);
    std::_Exit(petran::kInternalError);
}

int runWith(const std::vector<std::string>& args)
{
    try {
        const std::vector<std::string_view> views(args.begin(), args.end());
        return petran::run(views, std::cout, std::cerr);
    } catch (...) {
        std::fputs("petran: internal error\n", stderr);
        return petran::kInternalError;
    }
}

} // namespace

#ifdef _WIN32
#include "petran/wide_text.h"

// The arguments arrive as UTF-16, whatever the system's code page; inside they are UTF-8.
int wmain(int argc, wchar_t** argv)
{
    std::set_terminate(onTerminate);
    petran::platform::prepareProcess();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::optional<std::string> arg = petran::utf8FromWide(argv[i]);
        if (!arg) {
            std::fprintf(stderr, "petran: argument %d is not valid Unicode text\n", i);
            return petran::kUsageError;
        }
        args.push_back(std::move(*arg));
    }
    return runWith(args);
}
#else
int main(int argc, char** argv)
{
    std::set_terminate(onTerminate);
    petran::platform::prepareProcess();
    return runWith(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif
