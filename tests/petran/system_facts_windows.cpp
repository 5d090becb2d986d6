/*
 * Windows answers to the system facts: the NUL device stands for a path that is not a regular
 * file, and support for symbolic links is found by trying to create one.
 */
#include "system_facts.h"

#include <system_error>

#include "support/win32.h"

namespace petran::test {

std::string notARegularFile(const ScratchFolder&)
{
    return "NUL";
}

std::optional<std::string> symbolicLinksUnavailable(const ScratchFolder& folder)
{
    if (quarnel::test::win32::runningUnderWine())
        return "Wine shows the host's symbolic links as the files they lead to";
    std::error_code error;
    // A link to a target that doesn't exist is enough to show whether this user may create links.
    std::filesystem::create_symlink("nowhere", folder / "probe-link", error);
    if (error)
        return "this user may not create symbolic links on Windows (" + error.message() + ")";
    std::filesystem::remove(folder / "probe-link");
    return std::nullopt;
}

} // namespace petran::test
