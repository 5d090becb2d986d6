// Every header option at once on each real image: the result validates and keeps its body, and a
// second run with the original values gives the original file back, byte for byte.
#include <gtest/gtest.h>

#include <sstream>

#include "../e32/corpus.h"
#include "e32/error.h"
#include "e32/header.h"
#include "e32/image.h"
#include "petran/run.h"
#include "test_support.h"

namespace petran::test {
namespace {

// Runs petran in the same process and throws its standard output away; err is overwritten on every
// call, so after a failed ASSERT it holds the message of that run only.
int runPetran(const std::vector<std::string>& args, std::string& err)
{
    // run takes string_views, and these point into args, which outlives the call.
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream out, errors;
    const int status = run(views, out, errors);
    err = errors.str();
    return status;
}

// Lower-case hex with a 0x prefix and no padding: 0x10009D8D becomes "0x10009d8d" and 0 becomes
// "0x0".
std::string hexText(std::uint32_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// Maps two exclusive flag bits to a -codepaging or -datapaging value. With paged 0x200 and unpaged
// 0x100, flags 0x100 give "unpaged" and flags with neither bit give "default". Both bits set would
// give "paged", but restoringOptions refuses that case before calling this.
std::string pagingText(std::uint32_t flags, std::uint32_t paged, std::uint32_t unpaged)
{
    return (flags & paged) ? "paged" : (flags & unpaged) ? "unpaged" : "default";
}

// The options that set each field back to what `h` holds, or nothing when a field holds a value
// no option can write (the SDK's tools never write those).
std::optional<std::vector<std::string>> restoringOptions(const e32::ImageHeader& h)
{
    namespace F = e32::flags;
    // The floating point field as a small number. Only 0 and 1 can be written back, as softvfp and
    // vfpv2.
    const std::uint32_t fp = (h.flags & F::kFloatingPointMask) >> F::kFloatingPointShift;
    // A DLL is never given -priority, so any value will do; an EXE's value must lie in 150..950,
    // the range -priority accepts.
    const bool priorityWritable = h.isDll() || (h.processPriority >= 150 && h.processPriority <= 950);
    // Returns nullopt for any of these: a floating point value above 1; a nonzero second
    // capability word, which -capability with a number clears rather than sets; or either pair of
    // paging bits both set, which no -codepaging or -datapaging value can write.
    if (fp > 1 || h.capabilities[1] != 0 || !priorityWritable ||
        (h.flags & (F::kCodePaged | F::kCodeUnpaged)) == (F::kCodePaged | F::kCodeUnpaged) ||
        (h.flags & (F::kDataPaged | F::kDataUnpaged)) == (F::kDataPaged | F::kDataUnpaged))
        return std::nullopt;
    // The version is split into its high and low 16 bits, so 0x000A0000 becomes "10.0". -heap
    // takes the minimum and then the maximum, both in decimal.
    std::vector<std::string> o = {"-uid1",
                                  hexText(h.uid1),
                                  "-uid2",
                                  hexText(h.uid2),
                                  "-uid3",
                                  hexText(h.uid3),
                                  "-sid",
                                  hexText(h.secureId),
                                  "-vid",
                                  hexText(h.vendorId),
                                  "-capability",
                                  hexText(h.capabilities[0]),
                                  "-version",
                                  std::to_string(h.moduleVersion >> 16) + "." +
                                      std::to_string(h.moduleVersion & 0xFFFF),
                                  "-heap",
                                  std::to_string(h.heapSizeMin),
                                  std::to_string(h.heapSizeMax),
                                  "-stack",
                                  std::to_string(h.stackSize),
                                  "-fpu",
                                  fp == 1 ? "vfpv2" : "softvfp",
                                  (h.flags & F::kNoCallEntryPoint) ? "-nocall" : "-call",
                                  "-codepaging",
                                  pagingText(h.flags, F::kCodePaged, F::kCodeUnpaged),
                                  "-datapaging",
                                  pagingText(h.flags, F::kDataPaged, F::kDataUnpaged)};
    // Only EXEs get -priority and -fixed or -moving. On a DLL, petran warns about these options
    // and leaves the header as it was.
    if (!h.isDll()) {
        o.insert(o.end(), {"-priority", std::to_string(h.processPriority)});
        o.push_back((h.flags & F::kFixedAddressExe) ? "-fixed" : "-moving");
    }
    return o;
}

TEST(OptionsCorpusTest, EverySettingChangedAndRestored)
{
    SKIP_WITHOUT_CORPUS();
    // The restore step cuts the last two entries, so -debuggable and -smpsafe must stay last.
    // All-TCB sets the first capability word to 0xFFFFE, as checked below.
    const std::vector<std::string> everything = {
        "-uid2",       "0x10009d8d",  "-uid3",    "0xE0001234",  "-sid",      "0xE0001234", "-vid",    "0x70000001",
        "-capability", "All-TCB",     "-version", "2.3",         "-priority", "high",       "-heap",   "0x5000",
        "0x400000",    "-stack",      "0x5000",   "-fpu",        "vfpv2",     "-fixed",     "-call",   "-codepaging",
        "unpaged",     "-datapaging", "paged",    "-debuggable", "-smpsafe"};
    int restored = 0, notRestorable = 0;
    for (const e32::test::CorpusEntry& entry : e32::test::validVImages()) {
        // The corpus file is only read; every rewrite goes to a copy in a fresh scratch folder.
        const std::vector<std::uint8_t> original = readBytes(entry.path());
        const e32::Image before = e32::readImage(original);
        ScratchFolder folder;
        const auto path = folder / "image";
        writeBytes(path, original);

        std::string err;
        std::vector<std::string> args = everything;
        args.push_back(path.string());
        // This ASSERT stops the whole test at the first image petran refuses, instead of moving on
        // to the next image.
        ASSERT_EQ(runPetran(args, err), 0) << entry.file << ": " << err;
        const std::vector<std::uint8_t> changed = readBytes(path);
        // readImage throws e32::Error when the rewritten file does not validate. That is reported
        // as a failure for this image, and the loop goes on to the next one.
        try {
            const e32::Image after = e32::readImage(changed);
            // Header options alone must leave the body, and the compression it is stored with,
            // exactly as they were.
            EXPECT_EQ(after.body, before.body) << entry.file;
            EXPECT_EQ(after.header.compressionType, before.header.compressionType) << entry.file;
            EXPECT_EQ(after.header.stackSize, 0x5000) << entry.file;
            EXPECT_EQ(after.header.capabilities[0], 0xFFFFEu) << entry.file;
        } catch (const e32::Error& error) {
            ADD_FAILURE() << entry.file << ": the changed image does not validate: " << error.what();
            continue;
        }

        // The one-way flags (debuggable, SMP safe) can't be cleared: restore from a run without them.
        const auto restoring = restoringOptions(before.header);
        // Images that already carry either one-way flag are counted together with those whose
        // fields no option can write back.
        if (!restoring || (before.header.flags & (e32::flags::kDebuggable | e32::flags::kSmpSafe))) {
            ++notRestorable;
            continue;
        }
        // Starting over from the original drops the debuggable and SMP-safe flags that the first
        // run set.
        writeBytes(path, original);
        args.assign(everything.begin(), everything.end() - 2);
        args.push_back(path.string());
        ASSERT_EQ(runPetran(args, err), 0) << entry.file << ": " << err;
        // The shortened run must still change the file, so the restore below has something to
        // undo.
        ASSERT_NE(readBytes(path), original) << entry.file;
        args = *restoring;
        args.push_back(path.string());
        ASSERT_EQ(runPetran(args, err), 0) << entry.file << ": " << err;
        // Byte equality covers the checksums and the stored body, as well as the fields the
        // options name.
        EXPECT_EQ(readBytes(path), original) << entry.file << " was not restored";
        ++restored;
    }
    std::cout << restored << " images restored byte for byte; " << notRestorable << " carry flags no option clears\n";
    // Fails when no image could be restored, so a corpus made only of unrestorable images cannot
    // pass.
    EXPECT_GT(restored, 0);
}

// The SDK's translator compresses with the method -compressionmethod names, without -compress;
// its encoders gave these files, so naming each image's own method gives them back byte for byte.
TEST(OptionsCorpusTest, MethodNamedAloneGivesBackTheSdkFile)
{
    SKIP_WITHOUT_CORPUS();
    int reproduced = 0;
    for (const e32::test::CorpusEntry& entry : e32::test::validVImages()) {
        // Only compressed images take part, since an uncompressed one has no method to name.
        if (entry.compression != "deflate" && entry.compression != "bytepair")
            continue;
        const std::vector<std::uint8_t> original = readBytes(entry.path());
        ScratchFolder folder;
        const auto path = folder / "image";
        writeBytes(path, original);
        std::string err;
        // Decompresses first; the next assertion checks that the compression type is then 0.
        ASSERT_EQ(runPetran({"-compressionmethod", "none", path.string()}, err), 0) << entry.file << ": " << err;
        ASSERT_EQ(e32::readImage(readBytes(path)).header.compressionType, 0u) << entry.file;
        // Naming the method alone, without -compress, compresses the body again with this image's
        // own method.
        ASSERT_EQ(runPetran({"-compressionmethod", entry.compression, path.string()}, err), 0) << entry.file << ": "
                                                                                               << err;
        EXPECT_EQ(readBytes(path), original) << entry.file;
        ++reproduced;
    }
    std::cout << reproduced << " images given back by their method named alone\n";
    // Fails when the corpus holds no deflate or bytepair image.
    EXPECT_GT(reproduced, 0);
}

} // namespace
} // namespace petran::test
