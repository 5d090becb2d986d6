/*
 * Supplies the test file helpers that work the same on every platform: listing a scratch folder's
 * entries, whole-file binary reads and writes that throw on failure, and the current time as a
 * FileTime. Creating and removing the folder and reading or setting file metadata are done by the
 * platform files.
 */
#include "support/files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quarnel::test {

std::vector<std::string> ScratchFolder::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        result.push_back(entry.path().filename().string());
    // Sorted because directory_iterator gives no fixed order, so tests can compare against a fixed
    // list.
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state is checked only after the write, so it catches both a failed open and a
    // failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

FileTime now()
{
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

} // namespace quarnel::test
