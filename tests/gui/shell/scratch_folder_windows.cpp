/*
 * Windows side of the helpers, built on the test's win32 wrappers. An ended process id comes from
 * starting the fake translator and waiting for it to exit. A run succeeds on exit code 0. The lock
 * and new-file checks open files with no sharing.
 */
#include "scratch_folder.h"

#include "support/win32.h"
#include "translator/private_folder.h"

#include <stdexcept>

namespace win32 = quarnel::test::win32;

pid_t EndedProcessId()
{
    const win32::Child child = win32::startProcess(FAKE_TRANSLATOR_EXE, {}, {});
    win32::waitForExit(child.process.get());
    return static_cast<pid_t>(child.id);
}

bool RunsToSuccess(std::vector<std::string> argv)
{
    try {
        const win32::Child child = win32::startProcess(argv.front(), {argv.begin() + 1, argv.end()}, {});
        return win32::waitForExit(child.process.get()) == 0;
    } catch (const std::runtime_error&) {
        // A std::runtime_error from starting or waiting counts as an unsuccessful run, like a
        // nonzero exit.
        return false;
    }
}

bool LockIsFree(const std::string& folder)
{
    // A cleanup opens the lock file sharing nothing: only a file nobody holds opens so.
    const win32::Handle lock(CreateFileW(FsPath(folder + kSeparator + kLockFileName).c_str(), GENERIC_READ | DELETE, 0,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return lock.valid();
}

bool CreateNewFile(const std::string& path)
{
    // CREATE_NEW fails whenever something already has this name.
    const win32::Handle file(
        CreateFileW(FsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}
