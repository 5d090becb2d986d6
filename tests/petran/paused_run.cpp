/*
 * Lists the names in a folder that end in ".petran-" and six more characters, the form of petran's
 * temporary files; the ScratchFolder overload passes its path on.
 */
#include "paused_run.h"

namespace petran::test {

std::vector<std::string> temporaries(const std::filesystem::path& folder)
{
    // ".NAME.petran-" and six characters.
    static constexpr std::string_view kMark = ".petran-";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The length test keeps the compare offset in range.
        if (name.size() > kMark.size() + 6 && name.compare(name.size() - 6 - kMark.size(), kMark.size(), kMark) == 0)
            found.push_back(name);
    }
    return found;
}

std::vector<std::string> temporaries(const ScratchFolder& folder)
{
    return temporaries(folder.path());
}

} // namespace petran::test
