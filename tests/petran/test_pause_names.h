#pragma once
// How a test names the moment where the tests' build of petran stops: PETRAN_TEST_PAUSE holds
// one of these names.
#include <cstdlib>
#include <string_view>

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

// True when the environment asks the run to stop at `where`.
inline bool askedToPauseAt(TestPause where)
{
    const char* const asked = std::getenv(kTestPauseVariable);
    return asked != nullptr && std::string_view(asked) == testPauseName(where);
}

} // namespace petran::test
