#include "petran/atomic_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "petran/message_text.h"
#include "petran/platform.h"
#include "petran/test_pause.h"

namespace petran {
namespace {

using platform::FileKind;
using platform::SystemError;

// Runs a system call; its failure becomes a FileError that says what could not be done.
template <typename Call>
auto failingWith(const std::string& what, Call&& call) -> decltype(call())
{
    try {
        return std::forward<Call>(call)();
    } catch (const SystemError& error) {
        throw FileError(what + ": " + error.what());
    }
}

// A short prefix of the name keeps the names of petran's files beside it within the file system's
// limit. It is cut where a UTF-8 sequence starts, so it stays a valid name where names are Unicode.
std::string shortName(const std::string& name)
{
    std::size_t cut = std::min<std::size_t>(name.size(), 64);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// Names of temporary files are the prefix and six characters.
constexpr std::size_t kTemporarySuffixLength = 6;

// Paths are UTF-8 everywhere in the tool; std::filesystem would read a plain string in the
// system's code page on Windows.
std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

platform::Place placeOf(const std::string& path)
{
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    std::string folder = utf8Of(p.parent_path());
    if (folder.empty())
        folder = ".";
    std::string name = utf8Of(p.filename());
    const std::string cut = shortName(name);
    // Temporary files are hidden; a kept file is the user's, in plain sight.
    return platform::Place{path, std::move(folder), std::move(name), "." + cut + ".petran-", cut + ".kept-"};
}

FileIdentity identityAt(const std::string& path)
{
    const std::optional<platform::FileFacts> facts =
        failingWith("cannot use " + petran::quoted(path), [&] { return platform::factsAt(path); });
    return facts ? facts->identity : FileIdentity{};
}

} // namespace

bool FileIdentity::operator==(const FileIdentity& other) const
{
    if (exists != other.exists)
        return false;
    return !exists || (volume == other.volume && index == other.index && size == other.size &&
                       modified == other.modified && owner == other.owner && group == other.group &&
                       permissions == other.permissions);
}

TargetLock lockTarget(ReplaceTarget& target, std::vector<std::string>& notes)
{
    const platform::Place place = placeOf(target.path);
    platform::Locked locked = platform::lockFile(place, target.exists);
    target.exists = locked.found.exists;
    target.expected = locked.found;
    // Temporary files of runs on this name that were killed outright; a live run's file is held.
    const auto isLeftover = [&](std::string_view entry) {
        return entry.size() == place.ownPrefix.size() + kTemporarySuffixLength && entry.starts_with(place.ownPrefix);
    };
    for (const std::string& removed : platform::removeLeftovers(place.folder, isLeftover))
        notes.push_back("removed " + petran::quoted(removed) + ", left behind by an earlier run that was killed");
    return std::move(locked.lock);
}

FileBytes readFileBounded(const std::string& path, std::size_t maxSize, FileIdentity* identity)
{
    platform::File file = failingWith("cannot open " + petran::quoted(path),
                                      [&] { return platform::File::open(path, platform::File::Access::Read); });
    const platform::FileFacts facts = failingWith("cannot read " + petran::quoted(path), [&] { return file.facts(); });
    if (facts.kind == FileKind::Folder)
        throw FileError(petran::quoted(path) + " is a folder, not a file");
    if (facts.kind != FileKind::Regular)
        throw FileError(petran::quoted(path) + " is not a regular file");
    if (identity != nullptr)
        *identity = facts.identity;

    const auto tooLarge = [&] {
        return FileError(petran::quoted(path) + " is too large to be an image: files over " +
                         std::to_string(maxSize / (1024 * 1024)) + " MiB are refused");
    };
    if (facts.identity.size > maxSize)
        throw tooLarge();

    // One byte more than announced, so a file that grows meanwhile is still bounded and seen. The
    // room is made a step at a time (left unset: the read fills it).
    constexpr std::size_t kStep = 256 * 1024;
    FileBytes bytes;
    bytes.reserve(static_cast<std::size_t>(facts.identity.size) + 1);
    for (;;) {
        const std::size_t used = bytes.size();
        if (used > maxSize)
            throw tooLarge();
        std::size_t room = std::min(used + kStep, maxSize + 1);
        if (used < bytes.capacity())
            room = std::min(room, bytes.capacity()); // a file that grows is the only one read past it
        bytes.resize(room);
        const std::span<std::uint8_t> free = std::span(bytes).subspan(used);
        const std::size_t got = failingWith("cannot read " + petran::quoted(path), [&] { return file.read(free); });
        bytes.resize(used + got);
        if (got == 0)
            break;
    }
    return bytes;
}

ReplaceTarget checkReplaceable(const std::string& userPath)
{
    // A symbolic link stays a link: its target is what gets rewritten.
    std::string resolved = userPath;
    if (failingWith("cannot use " + petran::quoted(userPath), [&] { return platform::isSymbolicLink(userPath); })) {
        resolved = failingWith(petran::quoted(userPath) + " is a symbolic link that can't be followed",
                               [&] { return platform::resolveLinks(userPath); });
    }

    const std::optional<platform::FileFacts> facts =
        failingWith("cannot use " + petran::quoted(userPath), [&] { return platform::factsAt(resolved); });
    if (!facts)
        return ReplaceTarget{userPath, false, std::nullopt};
    if (facts->kind == FileKind::Folder)
        throw FileError(petran::quoted(userPath) + " is a folder, not a file");
    if (facts->kind != FileKind::Regular)
        throw FileError(petran::quoted(userPath) + " is not a regular file");
    if (facts->readOnly)
        throw FileError(petran::quoted(userPath) + " is read-only: it is left as it is (" + platform::kReadOnlyHint +
                        ")");
    failingWith("cannot write " + petran::quoted(userPath), [&] { platform::checkWritable(resolved); });
    return ReplaceTarget{resolved, true, std::nullopt};
}

void moveTimePast(platform::File& file, FileTime previous, const std::string& nameForMessages)
{
    const auto modified = [&] {
        return failingWith("cannot read the time of the new " + petran::quoted(nameForMessages),
                           [&] { return file.facts().identity.modified; });
    };
    if (modified() > previous)
        return;

    // File systems keep times at different granularities (100 ns on Windows, down to 2 seconds on
    // FAT); take the smallest step that the file system stores as a later time.
    static constexpr std::array<std::int32_t, 7> kSteps{1,          100,           1'000,        1'000'000,
                                                        10'000'000, 1'000'000'000, 2'000'000'000};
    for (const std::int32_t step : kSteps) {
        const std::int64_t nanoseconds = std::int64_t{previous.nanoseconds} + step;
        const FileTime later{previous.seconds + nanoseconds / 1'000'000'000,
                             static_cast<std::int32_t>(nanoseconds % 1'000'000'000)};
        failingWith("cannot set the time of the new " + petran::quoted(nameForMessages),
                    [&] { file.setModified(later); });
        if (modified() > previous)
            return;
    }
    throw FileError("cannot give the new " + petran::quoted(nameForMessages) +
                    " a modification time later than the old one");
}

std::vector<std::string> replaceFile(const ReplaceTarget& target, std::span<const std::uint8_t> bytes,
                                     int interruptedStatus)
{
    const platform::Place place = placeOf(target.path);
    const std::string& name = place.name;
    const auto changed = [&] {
        return FileChangedError(petran::quoted(target.path) +
                                " was changed by another program while petran worked on it: the newer file is "
                                "left as it is and nothing was written");
    };
    const auto checkUnchanged = [&] {
        if (target.expected && !(*target.expected == identityAt(target.path)))
            throw changed();
    };

    checkUnchanged();
    std::optional<platform::FileFacts> old;
    if (target.exists) {
        old = failingWith("cannot use " + petran::quoted(target.path), [&] { return platform::factsAt(target.path); });
        if (!old)
            throw changed();
    }

    std::vector<std::string> notes;
    if (old && old->links > 1)
        notes.push_back(petran::quoted(name) + " has " + std::to_string(old->links - 1) +
                        " other hard link(s); they keep the old contents, since only this name gets the new file");

    platform::NewFile temporary =
        failingWith("cannot create a new file in the folder " + petran::quoted(place.folder) + " to replace " +
                        petran::quoted(name),
                    [&] { return platform::NewFile(place, interruptedStatus); });
    failingWith("cannot write the new " + petran::quoted(name), [&] { temporary.file().write(bytes); });
    temporary.takeAccess(old, name, notes);
    if (old)
        moveTimePast(temporary.file(), old->identity.modified, name);
    failingWith("cannot write the new " + petran::quoted(name) + " to disk", [&] { temporary.file().flush(); });

    pauseForTests(TestPause::BeforeReplace);
    // Another program may have replaced or rewritten the file meanwhile; its version wins.
    checkUnchanged();
    if (!failingWith("cannot replace " + petran::quoted(target.path),
                     [&] { return temporary.putInPlace(place, target.exists, target.expected); }))
        throw changed();
    return notes;
}

} // namespace petran
