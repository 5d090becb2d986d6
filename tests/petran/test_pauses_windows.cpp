// The tests' build of petran, where nothing can stop a process from outside: at the moment
// PETRAN_TEST_PAUSE names, it says "paused" on standard output and goes on once a byte (or the
// end) comes on standard input. The moments inside the rename are POSIX's only.

#include <windows.h>

#include "test_pause_names.h"

namespace petran {

void pauseForTests(TestPause where)
{
    if (!test::askedToPauseAt(where))
        return;
    static constexpr char kPaused[] = "paused\n";
    DWORD count = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kPaused, sizeof kPaused - 1, &count, nullptr);
    char byte = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr);
}

} // namespace petran
