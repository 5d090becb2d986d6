// What petran tells the user about a file besides success: other hard links, an owner it could
// not keep, warnings that say what this operation does, and names shown safely.
#include <gtest/gtest.h>

#include "e32/byte_io.h"
#include "e32/header_builder.h"
#include "e32/operations.h"
#include "fixture.h"
#include "large_image.h"
#include "system_facts.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace petran::test {
namespace {

namespace fs = std::filesystem;
using e32::Compression;

std::vector<std::uint8_t> image(Compression form)
{
    return e32::test::largeImage(8 * 1024, e32::test::Filler::LowEntropy, form);
}

ProcessResult petran(const std::vector<std::string>& args, const ProcessOptions& options = {})
{
    return runProcess(PETRAN_EXECUTABLE, args, options);
}

TEST(HardLinks, AreNamedWhenTheyKeepTheOldBytes)
{
    ScratchFolder folder;
    const fs::path file = folder / "image.dll";
    const fs::path link = folder / "link.dll";
    writeBytes(file, image(Compression::None));
    fs::create_hard_link(file, link);

    const ProcessResult result = petran({"-compress", "-compressionmethod", "deflate", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("1 other hard link(s)"), std::string::npos) << result.err;
    EXPECT_EQ(readBytes(link), image(Compression::None)) << "the other name keeps the old file";
    EXPECT_EQ(readBytes(file), image(Compression::Deflate));

    // A file without other links gets no such note.
    const ProcessResult again = petran({"-nocompress", file.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("hard link"), std::string::npos) << again.err;
}

TEST(Owner, IsKeptWhereAllowedAndOtherwiseNamed)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no owner ids: the replacement takes over the old file's access list";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of two users";
    ScratchFolder folder;
    fs::permissions(folder.path(), fs::perms::all); // the other user may write in it
    const fs::path file = folder / "image.dll";

    // Root may give the new file to the old owner.
    writeBytes(file, image(Compression::None));
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    ProcessResult result = petran({"-compress", "-compressionmethod", "deflate", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(result.err.find("owner"), std::string::npos) << result.err;

    // Another user may replace a file it can write, but cannot leave it root's: it is told.
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    fs::permissions(file, fs::perms(0666));
    result = petran({"-nocompress", file.string()}, ProcessOptions{kNobody, {}, {}});
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_NE(result.err.find("not to its previous owner (user id 0)"), std::string::npos) << result.err;
#endif
}

// Bytes after the compressed data and a wrong iUncompressedSize: each operation says what it
// does with them, and does it.
TEST(Warnings, SayWhatTheOperationDoes)
{
    ScratchFolder folder;
    const fs::path file = folder / "image.dll";
    std::vector<std::uint8_t> trailing = image(Compression::Deflate);
    trailing.insert(trailing.end(), {1, 2, 3});

    writeBytes(file, trailing);
    ProcessResult result = petran({"-heap", "8192", "1048576", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("a heap change keeps them"), std::string::npos) << result.err;
    EXPECT_EQ(readBytes(file).size(), trailing.size()) << "the heap change kept the bytes, as it says";

    result = petran({"-compress", "-compressionmethod", "deflate", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Compressing or decompressing drops them"), std::string::npos) << result.err;
    EXPECT_EQ(readBytes(file).size(), image(Compression::Deflate).size()) << "the bytes were dropped, as it says";

    std::vector<std::uint8_t> wrongSize = image(Compression::None);
    e32::writeU32(wrongSize, 0x7C, 12);
    e32::updateHeaderCrc(std::span<std::uint8_t>(wrongSize).first(e32::test::Fixture::kCodeOffset));
    writeBytes(file, wrongSize);
    result = petran({"-heap", "8192", "1048576", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("a heap change keeps it"), std::string::npos) << result.err;
    EXPECT_EQ(e32::readU32(readBytes(file), 0x7C), 12u);
}

TEST(NamesInMessages, AreEscapedAndCut)
{
    ScratchFolder folder;
    const std::string tricky = "bad\nname\x1b[2J.dll";
    const fs::path file = folder / tricky;
    // Windows refuses control characters in names: there the tool meets a name it can't open,
    // which it must show escaped just the same.
    if (!kWindows)
        writeBytes(file, {1, 2, 3});
    const std::string longName(100 * 1024, 'x');
    const std::vector<std::vector<std::string>> commands{{"-nocompress", file.string()},
                                                         {"-dump", file.string(), file.string()},
                                                         {"-bogus" + tricky, file.string()},
                                                         {"-nocompress", (folder / longName).string()},
                                                         {"-nocompress", "--", "-" + longName}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        const ProcessResult result = petran(command);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << "a terminal escape reached the terminal";
        EXPECT_EQ(result.err.find("bad\nname"), std::string::npos) << result.err;
        EXPECT_LT(result.err.size(), 2000u) << "a long value was echoed whole";
    }
    const ProcessResult result = petran({"-nocompress", file.string()});
    EXPECT_NE(result.err.find("bad\\nname\\e[2J.dll"), std::string::npos) << result.err;
}

} // namespace
} // namespace petran::test
