// The tests' build of petran stops itself with SIGSTOP where PETRAN_TEST_PAUSE says; the test
// that started it sees it stopped, does its part and lets it go on with SIGCONT.
#include <csignal>

#include "test_pause_names.h"

namespace petran {

void pauseForTests(TestPause where)
{
    if (test::askedToPauseAt(where))
        ::raise(SIGSTOP);
}

} // namespace petran
