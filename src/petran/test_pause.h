#pragma once
// Moments where a run may stop so that a test can change the file, kill the run or ask it to
// stop right then. The shipped program links no_test_pauses.cpp, where nothing stops and nothing
// can be switched on; the tests' own build of petran links a version that stops at the moment the
// test names (tests/petran/test_pauses_*.cpp).

namespace petran {

enum class TestPause {
    BeforeReplace, // the new file is written and flushed, before the last check that the file is unchanged
    InRename,      // just before the rename, with the stop signals held (POSIX)
    SwapBack,      // another program's file was found after the swap, before it is swapped back (Linux)
    Rewritten,     // the new file is in place and everything is said, before the run ends
};

void pauseForTests(TestPause where);

} // namespace petran
