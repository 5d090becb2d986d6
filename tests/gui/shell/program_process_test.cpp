// The real program, started as its own process on the tests' display and stopped from outside.
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts quarnel with `args` and the environment of this process changed by `overrides`.
pid_t StartProgram(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& overrides)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (!overrides.contains(entry.substr(0, entry.find('='))))
            environment.push_back(entry);
    }
    for (const auto& [name, value] : overrides)
        environment.push_back(name + '=' + value);

    std::vector<char*> argv{const_cast<char*>(QUARNEL_PROGRAM)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (posix_spawn(&pid, QUARNEL_PROGRAM, nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// Waits for the process to end; kills it if it does not, so no test leaves it behind.
bool WaitForExit(pid_t pid, int& status)
{
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ended;
}

} // namespace

TEST(ProgramProcess, SignalsCloseTheProgramAndLeaveNothingInTheTemporaryFolder)
{
    const std::string expected = ReadBytes(QUARNEL_EMBEDDED_PETRAN);
    ASSERT_FALSE(expected.empty());

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder tmpdir, tmp, temp;
        // A folder a crashed run left behind: the start removes it.
        const std::string stale = "quarnel-" + std::to_string(EndedProcessId()) + "-Stale0";
        ASSERT_EQ(mkdir((tmpdir / stale).c_str(), 0700), 0);
        WriteBytes(tmpdir / (stale + "/petran.exe"), "left over");

        // TMPDIR wins over TMP and TEMP; arguments are ignored.
        const pid_t pid = StartProgram({"--no-such-option", "file.exe"},
                                       {{"TMPDIR", tmpdir.Path()}, {"TMP", tmp.Path()},
                                        {"TEMP", temp.Path()}});
        ASSERT_GT(pid, 0);
        const std::string folderName = "quarnel-" + std::to_string(pid) + "-";
        std::string translator;
        const bool extracted = WaitFor(
            [&] {
                for (const std::string& name : Entries(tmpdir.Path())) {
                    if (name.rfind(folderName, 0) == 0)
                        translator = tmpdir / (name + "/petran.exe");
                }
                return !translator.empty() && ReadBytes(translator) == expected;
            },
            30s);
        EXPECT_TRUE(extracted) << "no translator appeared in TMPDIR";
        EXPECT_TRUE(Entries(tmp.Path()).empty());
        EXPECT_TRUE(Entries(temp.Path()).empty());
        if (extracted) {
            EXPECT_EQ(Entries(tmpdir.Path()).size(), 1u) << "the stale folder is still there";
        }

        ASSERT_EQ(kill(pid, signal), 0);
        int status = 0;
        ASSERT_TRUE(WaitForExit(pid, status)) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(Entries(tmpdir.Path()).empty());
    }
}
