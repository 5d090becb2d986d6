#pragma once
// A petran run that stops itself once its new file is written and before it is put in place, so
// a test can change the file or send signals at that moment.
#include <csignal>
#include <string>
#include <vector>

#include <sys/types.h>

#include "test_support.h"

namespace petran::test {

class PausedRun {
public:
    // Starts petran with `args`; with `pause` false it runs straight through.
    PausedRun(const std::vector<std::string>& args, bool pause = true);
    ~PausedRun();
    PausedRun(const PausedRun&) = delete;
    PausedRun& operator=(const PausedRun&) = delete;

    // Waits until the run has stopped at the pause; false if it ended instead.
    bool waitUntilPaused();
    // True while the process has not ended (checked without waiting).
    bool running();
    void send(int signal);
    void resume() { send(SIGCONT); }
    // Waits for the end of the process.
    ProcessResult finish();

private:
    pid_t pid_ = -1;
    int errPipe_ = -1;
    bool ended_ = false;
    int wstatus_ = 0;
};

} // namespace petran::test
