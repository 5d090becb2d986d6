// The POSIX calls behind the test file helpers.
#include "support/files.h"

#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel::test {
namespace {

FileTime fromTimespec(const struct timespec& time)
{
    // st_mtim holds whole seconds and the nanoseconds within that second, and their sum is the
    // time since the epoch.
    return FileTime(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

} // namespace

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "test-quarnel-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, which is why the
    // pattern is changed through data().
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // Adding the owner's permissions back on the folder first lets remove_all delete its entries
    // after a test took them away. Errors are ignored so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

FileState snapshot(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    return FileState{readBytes(path), fromTimespec(status.st_mtim), static_cast<std::uint32_t>(status.st_mode & 07777)};
}

void setModificationTime(const std::filesystem::path& path, FileTime time)
{
    const auto since = time.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const struct timespec times[2] = {
        {0, UTIME_OMIT}, {static_cast<time_t>(seconds.count()), static_cast<long>((since - seconds).count())}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path.string());
}

} // namespace quarnel::test
