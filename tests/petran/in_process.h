#pragma once
// Running petran's command line inside the test process, with its outputs captured.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "petran/run.h"

namespace petran::test {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline Outcome runPetran(const std::vector<std::string>& args)
{
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, err;
    Outcome outcome;
    outcome.status = run(views, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

} // namespace petran::test
