/*
 * POSIX side of the helpers. An unused process id comes from a child that exits at once and is
 * reaped. Programs run through posix_spawnp with their output sent to /dev/null. Lock and new-file
 * checks use flock and O_EXCL.
 */
#include "scratch_folder.h"

#include "translator/private_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

pid_t EndedProcessId()
{
    const pid_t child = fork();
    // _exit skips the atexit handlers and stdio buffers the child shares with the test process.
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

bool RunsToSuccess(std::vector<std::string> argv)
{
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool LockIsFree(const std::string& folder)
{
    const int fd = open((folder + '/' + kLockFileName).c_str(), O_RDONLY | O_CLOEXEC);
    // A lock file that cannot be opened counts as not free; a lock taken here is released by the
    // close below.
    const bool free = fd != -1 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd != -1)
        close(fd);
    return free;
}

bool CreateNewFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    if (fd != -1)
        close(fd);
    return fd != -1;
}
