// The hint to read the usage is for a person at a terminal; a program that captures petran's
// errors (the desktop program's log) never gets it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs petran with a bad heap value, standard error on a terminal or on a pipe, and returns what
// it wrote there.
std::string StandardErrorOfUsageError(bool terminal)
{
    int reading = -1;
    int writing = -1;
    if (terminal) {
        if (openpty(&reading, &writing, nullptr, nullptr, nullptr) != 0)
            return "openpty failed";
    } else {
        int ends[2];
        if (pipe(ends) != 0)
            return "pipe failed";
        reading = ends[0];
        writing = ends[1];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing, 2);
    posix_spawn_file_actions_addclose(&actions, reading);
    std::vector<const char*> argv{PETRAN_EXECUTABLE, "-heap", "100000", "4MB", "image.dll", nullptr};
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, PETRAN_EXECUTABLE, &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(writing);
    std::string text;
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A terminal's reader gets EIO instead of the end once the writer is gone.
        pollfd ready{reading, POLLIN, 0};
        char chunk[512];
        while (poll(&ready, 1, 200) > 0) {
            const ssize_t count = read(reading, chunk, sizeof chunk);
            if (count <= 0)
                break;
            text.append(chunk, static_cast<size_t>(count));
        }
    }
    close(reading);
    return text;
}

TEST(UsageHint, ShownOnATerminalOnly)
{
    const std::string onTerminal = StandardErrorOfUsageError(true);
    EXPECT_NE(onTerminal.find("\"4MB\""), std::string::npos) << onTerminal;
    EXPECT_NE(onTerminal.find("Run \"petran --help\" for the usage."), std::string::npos) << onTerminal;

    const std::string onPipe = StandardErrorOfUsageError(false);
    EXPECT_NE(onPipe.find("\"4MB\""), std::string::npos) << onPipe;
    EXPECT_EQ(onPipe.find("petran --help"), std::string::npos) << onPipe;
}

} // namespace
