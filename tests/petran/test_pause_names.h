#pragma once
// How a test names the moments where the tests' build of petran stops: PETRAN_TEST_PAUSE holds
// these names, separated by commas.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "petran/test_pause.h"

namespace petran::test {

inline constexpr const char* kTestPauseVariable = "PETRAN_TEST_PAUSE";

constexpr std::string_view testPauseName(TestPause where)
{
    switch (where) {
    case TestPause::BeforeReplace:
        return "before-replace";
    case TestPause::InRename:
        return "rename";
    case TestPause::SwapBack:
        return "swap-back";
    case TestPause::Rewritten:
        return "rewritten";
    }
    return "";
}

// The value of the variable that asks for stops at each of `pauses`.
inline std::string testPauseValue(const std::vector<TestPause>& pauses)
{
    std::string value;
    for (const TestPause where : pauses)
        value += (value.empty() ? "" : ",") + std::string(testPauseName(where));
    return value;
}

// True when the environment asks the run to stop at `where`.
inline bool askedToPauseAt(TestPause where)
{
    const char* const asked = std::getenv(kTestPauseVariable);
    for (std::string_view rest = asked != nullptr ? asked : ""; !rest.empty();) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        if (rest.substr(0, comma) == testPauseName(where))
            return true;
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    return false;
}

} // namespace petran::test
