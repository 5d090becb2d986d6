// The cases of the Linux suites that have no counterpart on Windows, listed so that a run there
// shows them as skipped, each with the reason.
#include <gtest/gtest.h>

TEST(LinuxOnly, SignalsCloseTheProgram)
{
    GTEST_SKIP() << "Windows has no SIGTERM, SIGINT or SIGHUP for a window program: its requests to quit are "
                    "WM_CLOSE and the end of the session (ProgramProcess tests)";
}

TEST(LinuxOnly, TemporaryFolderMountedNoexecFallsBackToPerUserFolders)
{
    GTEST_SKIP() << "noexec mounts and the XDG folders are Linux's; Windows runs programs from %TEMP%";
}

TEST(LinuxOnly, FolderOfAProgramInAnotherPidNamespaceSurvives)
{
    GTEST_SKIP() << "PID namespaces are Linux's; the lock (an open file without share-delete) is tested instead";
}

TEST(LinuxOnly, LinksPlantedInPlaceOfTheFolderOrTheLockAreLeftAlone)
{
    GTEST_SKIP() << "making links on Windows needs a privilege, and Wine shows Unix links as plain files";
}

TEST(LinuxOnly, FolderOfAnotherUserIsLeftAlone)
{
    GTEST_SKIP() << "needs a second user account; the owner-only security descriptor is tested instead";
}
