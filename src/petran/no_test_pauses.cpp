// The shipped program never stops for a test.
#include "petran/test_pause.h"

namespace petran {

void pauseForTests(TestPause)
{}

} // namespace petran
