/*
 * Builds and reads the names of private folders: "quarnel-", the owner's process id, a dash, then
 * six ASCII letters and digits. PrivateFolderName writes a number into those six characters.
 * PrivateFolderOwner takes a name apart again and returns 0 for any name of another shape, so the
 * cleanup only looks at folders named this way.
 */
#include "translator/private_folder.h"

#include <charconv>
#include <cstdint>

namespace {

constexpr std::string_view kPrefix = "quarnel-";
constexpr std::size_t kRandomLength = 6; // as mkdtemp makes them

bool IsRandomPart(std::string_view text)
{
    if (text.size() != kRandomLength)
        return false;
    for (const char c : text) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric)
            return false;
    }
    return true;
}

} // namespace

std::string PrivateFolderNameStem(pid_t owner)
{
    return std::string(kPrefix) + std::to_string(owner) + '-';
}

std::string PrivateFolderName(pid_t owner, std::uint64_t random)
{
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string name = PrivateFolderNameStem(owner);
    // The number is written in base 62, lowest digit first, and bits above 62^6 are dropped; the
    // size minus one leaves out the closing null. For example, 63 gives "110000".
    for (std::size_t i = 0; i < kRandomLength; ++i, random /= sizeof kAlphabet - 1)
        name += kAlphabet[random % (sizeof kAlphabet - 1)];
    return name;
}

pid_t PrivateFolderOwner(std::string_view name)
{
    if (!name.starts_with(kPrefix))
        return 0;
    name.remove_prefix(kPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !IsRandomPart(name.substr(dash + 1)))
        return 0;
    // Canonical decimal only: one spelling per process id, so "0999994" names nobody.
    const std::string_view digits = name.substr(0, dash);
    if (digits.empty() || digits.front() < '1' || digits.front() > '9')
        return 0;
    pid_t pid = 0;
    // A number too large for pid_t makes from_chars fail, so the name names nobody.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return pid;
}

