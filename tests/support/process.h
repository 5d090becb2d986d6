#pragma once
// Running a program as a child process, with its output captured and limits of its own.
// process_posix.cpp and process_windows.cpp implement it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::test {

struct ProcessResult {
    int status = -1; // exit status, or -1 when the child did not exit normally
    int signal = 0;  // the signal that ended it, if any
    std::string out;
    std::string err;
};

// The limits are POSIX's; on Windows asking for one is an error of the test.
struct ProcessOptions {
    std::optional<std::uint32_t> user;          // run as this user and group (needs root)
    std::optional<std::uint64_t> addressLimit;  // RLIMIT_AS of the child, in bytes
    std::optional<std::uint64_t> fileSizeLimit; // RLIMIT_FSIZE, as ulimit -f: SIGXFSZ, or EFBIG if ignored
};

// Standard input is the null device. On POSIX a child that cannot be set up as asked exits with
// 121 to 124. On Windows the arguments reach the program exactly as given, UTF-8 turned into
// UTF-16, and its output is read through pipes.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The status, the signal and both outputs, for a failure message.
std::string describe(const ProcessResult& result);

// AddressSanitizer reserves far more address space than a child limited by addressLimit gets.
// gcc says so with __SANITIZE_ADDRESS__, clang (before 15) only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The unprivileged user for tests that need permission bits to count (root ignores them).
inline constexpr std::uint32_t kNobody = 65534;

} // namespace quarnel::test
