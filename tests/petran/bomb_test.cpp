// Images that declare a body larger than petran handles: refused at once, before any decoding,
// with the declared size and the limit, and never blamed on the tool.
#include <gtest/gtest.h>

#include "e32/operations.h"
#include "large_image.h"
#include "test_support.h"

namespace petran::test {
namespace {

namespace fs = std::filesystem;
using e32::Compression;

// The exit status petran gives for an image it refuses to handle.
constexpr int kUnsupportedImage = 3;

TEST(DeclaredBodyOverTheLimit, IsRefusedUpFront)
{
    struct Case {
        Compression form;
        std::uint32_t declared;
    };
    // The largest body the loader accepts, and the first one this tool cannot write back
    // uncompressed.
    const std::uint32_t justOver = static_cast<std::uint32_t>(e32::kMaxImageFileSize) - 0x9C + 1;
    // Each declared size is tried in both compressed forms.
    const Case cases[] = {{Compression::Deflate, 268435299},
                          {Compression::BytePair, 268435299},
                          {Compression::Deflate, justOver},
                          {Compression::BytePair, justOver}};
    // Three operations choose a compression and one changes only the heap. All of them must be
    // refused the same way.
    const std::vector<std::vector<std::string>> operations{{"-nocompress"},
                                                           {"-compress", "-compressionmethod", "deflate"},
                                                           {"-compress", "-compressionmethod", "bytepair"},
                                                           {"-heap", "4096", "1048576"}};
    for (const Case& c : cases) {
        for (const auto& operation : operations) {
            SCOPED_TRACE(std::to_string(c.declared) + " " + operation.front() + " " + operation.back());
            ScratchFolder folder;
            const fs::path file = folder / "bomb.dll";
            // declaringImage builds an image whose header declares `c.declared` as its
            // uncompressed size in the given form.
            writeBytes(file, e32::test::declaringImage(c.declared, c.form));
            const FileState before = snapshot(file);
            std::vector<std::string> args = operation;
            args.push_back(file.string());
            const ProcessResult result = runProcess(PETRAN_EXECUTABLE, args);

            // The status must be the refusal code, not a crash or any other failure.
            EXPECT_EQ(result.status, kUnsupportedImage) << result.err;
            EXPECT_NE(result.err.find("iUncompressedSize " + std::to_string(c.declared)), std::string::npos)
                << result.err;
            // The message also names the limit.
            EXPECT_NE(result.err.find("at most 67108864 bytes"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find("fault of the tool"), std::string::npos) << result.err;
            // A refused image is left byte for byte as it was, and no other file appears beside
            // it.
            EXPECT_EQ(snapshot(file).bytes, before.bytes);
            EXPECT_EQ(folder.names(), std::vector<std::string>{"bomb.dll"});
        }
    }
}

TEST(DeclaredBodyOverTheLimit, DumpShowsTheRefusalWithItsStatus)
{
    for (const Compression form : {Compression::Deflate, Compression::BytePair}) {
        SCOPED_TRACE(static_cast<int>(form));
        ScratchFolder folder;
        const fs::path file = folder / "bomb.dll";
        writeBytes(file, e32::test::declaringImage(268435299, form));
        // -dump reports on standard output rather than standard error, yet still exits with the
        // refusal status.
        const ProcessResult result = runProcess(PETRAN_EXECUTABLE, {"-dump", file.string()});
        EXPECT_EQ(result.status, kUnsupportedImage) << result.out << result.err;
        EXPECT_NE(result.out.find("Verdict: not valid: The image is too large for this tool"), std::string::npos)
            << result.out;
        // The spacing is part of the dump's column layout and must match exactly.
        EXPECT_NE(result.out.find("Uncompressed body:         268435299"), std::string::npos) << result.out;
    }
}

} // namespace
} // namespace petran::test
