/*
 * Turns a ProcessResult into one failure message: the status and signal, then both captured
 * outputs.
 */
#include "support/process.h"

namespace quarnel::test {

std::string describe(const ProcessResult& result)
{
    return "status " + std::to_string(result.status) + " (signal " + std::to_string(result.signal) + ")\nstdout:\n" +
           result.out + "stderr:\n" + result.err;
}

} // namespace quarnel::test
