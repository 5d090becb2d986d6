/*
 * POSIX answers to the system facts: a new FIFO stands for a path that is not a regular file, and
 * symbolic links always count as available.
 */
#include "system_facts.h"

#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace petran::test {

std::string notARegularFile(const ScratchFolder& folder)
{
    const std::string fifo = (folder / "fifo").string();
    if (::mkfifo(fifo.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a FIFO");
    return fifo;
}

std::optional<std::string> symbolicLinksUnavailable(const ScratchFolder&)
{
    return std::nullopt;
}

} // namespace petran::test
