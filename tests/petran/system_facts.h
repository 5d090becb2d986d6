#pragma once
// What the petran tests meet differently on POSIX and on Windows, in one place.
#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"

namespace petran::test {

#ifdef _WIN32
inline constexpr bool kWindows = true;
// The reason petran gives for a path where nothing is.
inline constexpr const char* kNoSuchFile = "No such file or folder";
#else
inline constexpr bool kWindows = false;
inline constexpr const char* kNoSuchFile = "No such file or directory";
#endif

// A path to something other than a regular file that must not make petran wait: a FIFO without a
// writer in `folder` (POSIX), or the NUL device (Windows).
std::string notARegularFile(const ScratchFolder& folder);

// Why a test of symbolic links can't run here, or nothing when it can: Windows lets only some
// users create them, and Wine shows the host's links as the files they lead to.
std::optional<std::string> symbolicLinksUnavailable(const ScratchFolder& folder);

} // namespace petran::test
