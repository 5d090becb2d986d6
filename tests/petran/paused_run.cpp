#include "paused_run.h"

namespace petran::test {

std::vector<std::string> temporaries(const ScratchFolder& folder)
{
    // ".NAME.petran-" and six characters.
    static constexpr std::string_view kMark = ".petran-";
    std::vector<std::string> found;
    for (const std::string& name : folder.names())
        if (name.size() > kMark.size() + 6 && name.compare(name.size() - 6 - kMark.size(), kMark.size(), kMark) == 0)
            found.push_back(name);
    return found;
}

} // namespace petran::test
