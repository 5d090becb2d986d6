// petran: the E32 image translator's command line.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "petran/run.h"

int main(int argc, char** argv)
{
    // Whatever goes wrong, the status stays in the tool's range: an abort would read as a crash.
    std::set_terminate([] {
        std::fputs("petran: internal error\n", stderr);
        std::_Exit(petran::kInternalError);
    });
    try {
        const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        return petran::run(args, std::cout, std::cerr);
    } catch (...) {
        std::fputs("petran: internal error\n", stderr);
        return petran::kInternalError;
    }
}
