// Runs of the translator from the three operation buttons: the log, the boxes, and what really
// happened to the file.
#include "page_fixture.h"

#include "e32/operations.h"
#include "pages/join_strings.h"
#include "support/image_fixture.h"
#include "translator/extracted_translator.h"

#include <wx/ffile.h>
#include <wx/timer.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <utility>

namespace comdecom {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Words expected at kCompressionType after compressing with each method; a word of 0 there means
// uncompressed, as Decoded and the decompress case use it.
constexpr std::uint32_t kDeflate = 0x101F7AFC;
constexpr std::uint32_t kBytePair = 0x102822AA;
// Byte offsets of 32-bit little-endian header words, read with U32At.
constexpr size_t kCompressionType = 0x1C;
constexpr size_t kHeapMin = 0x38;
constexpr size_t kHeapMax = 0x3C;
// Read from an original image, these two words give the decompressed file's size: code offset plus
// uncompressed size.
constexpr size_t kCodeOffset = 0x64;
constexpr size_t kUncompressedSize = 0x7C;

// Paths relative to the corpus folder; tests that need them skip when CorpusImage finds nothing.
const char* const kUncompressedExe = "elf2e32_next/cmd_test.SDK.exe";
const char* const kDeflateExe = "eka2l1/EKA2L1HW.exe";

// Must match the page's prompt exactly, line break included, or Expecting fails.
const wxString kHeapPrompt = "Enter the maximum value in bytes\nExample: 4MB = 4000000 bytes";
const wxString kHeapCaption = "Maximum HEAP size";

class RunsTest : public PageTest {
protected:
    // Clicks the button of an operation that succeeds: the heap prompt, when it asks, gets
    // 4000000; then the box with `success`.
    void RunSuccessfully(int button, const char* success)
    {
        // Only the heap button opens a prompt before the result box; wxTEST_DIALOG expects its
        // dialogs in the order they open.
        if (button == ComDecom::ID_CHANGE_HEAP_SIZE) {
            // 100000, the minimum, comes from the page itself, as the command lines below show;
            // only the maximum is typed.
            wxTEST_DIALOG(guitest::Click(Button(button)),
                          guitest::ExpectTextEntry("4000000").Expecting(kHeapPrompt, kHeapCaption), InfoBox(success));
        } else {
            wxTEST_DIALOG(guitest::Click(Button(button)), InfoBox(success));
        }
    }
};

// Log texts of one operation, with {T} for the stamp and {F} for the file.
struct OperationLog {
    // start and fileLine are log lines holding {T}; done ends a changed log, and failure is both
    // the failed result text and the error box's message.
    const char* start;
    const char* fileLine;
    const char* done;
    const char* failure;
};
const OperationLog kCompressLog{"[{T}] - Start compress", "[{T}] - File for compress", "File compressed",
                                "Unable to compress file"};
const OperationLog kDecompressLog{"[{T}] - Start decompress", "[{T}] - File for decompress", "File decompressed",
                                  "Unable to decompress file"};
const OperationLog kHeapLog{"[{T}] - Change HEAP size", "[{T}] - File", "HEAP size changed",
                            "Unable to change HEAP size"};

// For kCompressLog and "/w/a.exe": "[{T}] - Start compress\n[{T}] - File for
// compress\n/w/a.exe\n====...\n[{T}] - Result: ", with the result line left open.
wxString StartedLog(const OperationLog& log, const wxString& file)
{
    return wxString(log.start) + "\n" + log.fileLine + "\n" + file +
           "\n=============================\n[{T}] - Result: ";
}
// A success, with what the translator said on its standard error (warnings) below the result.
wxString ChangedLog(const OperationLog& log, const wxString& file, const std::vector<std::string>& warnings = {})
{
    // Warnings go one per line after the done text, with no separator or header.
    wxString text = StartedLog(log, file) + log.done;
    for (const std::string& line : warnings)
        text += "\n" + wxString::FromUTF8(line);
    return text;
}
wxString UnchangedLog(const OperationLog& log, const std::vector<std::string>& errors)
{
    // A failure log is the result line alone, without the start lines StartedLog has. The "Error:"
    // block, after a separator, appears only when the translator said something.
    wxString text = wxString("[{T}] - Result: ") + log.failure;
    if (!errors.empty()) {
        text += "\n=============================\nError:";
        for (const std::string& line : errors)
            text += "\n" + wxString::FromUTF8(line);
    }
    return text;
}

// The image with its body decoded, through the built translator.
Bytes Decoded(const Bytes& image, const wxString& scratch)
{
    // An uncompressed image is returned as it is; otherwise it is written to scratch and
    // decompressed there in place by the built translator.
    if (U32At(image, kCompressionType) == 0)
        return image;
    {
        wxFFile out(scratch, "wb");
        out.Write(image.data(), image.size());
    }
    const std::vector<std::string> errors = RunPetran({"-nocompress", scratch.utf8_string()});
    // A clean decompression says nothing on stderr; if it does, its first line is shown.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return ReadBytes(scratch);
}

// Same bytes apart from the ranges given as {offset, length}.
void ExpectSameExcept(const Bytes& expected, const Bytes& actual, std::vector<std::pair<size_t, size_t>> skipped)
{
    // Sizes must match first; after that, only the first byte that differs outside the skipped
    // ranges is reported, then the check stops.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        bool skip = false;
        for (auto [offset, length] : skipped)
            skip = skip || (i >= offset && i < offset + length);
        if (!skip && expected[i] != actual[i]) {
            ADD_FAILURE() << "first difference at offset 0x" << std::hex << i;
            return;
        }
    }
}

// What may differ between two forms of one image: the header CRC, the compression type and the
// creation time.
const std::vector<std::pair<size_t, size_t>> kCompressionFields{{0x14, 4}, {0x1C, 4}, {0x24, 8}};

TEST_F(RunsTest, OperationsRewriteRealImages)
{
    // Both images must be present; a missing corpus skips the test instead of failing it.
    if (CorpusImage(kUncompressedExe).empty() || CorpusImage(kDeflateExe).empty())
        GTEST_SKIP() << "corpus images not found under " << QUARNEL_CORPUS_DIR;
    UseBuiltTranslator();
    const wxString scratch = WorkPath("scratch.exe");

    const struct {
        const char* what;
        const char* image;
        int button;
        int method;
        const char* options; // between the translator and the file in the command text
        const OperationLog& log;
        const char* success;
        std::function<void(const Bytes& original, const Bytes& result)> check;
    } cases[] = {
        {"compress with deflate", kUncompressedExe, ComDecom::ID_COMPRESS, 0, " -compress -compressionmethod deflate ",
         kCompressLog, "File was successfully compressed",
         [&](const Bytes& original, const Bytes& result) {
             EXPECT_EQ(U32At(result, kCompressionType), kDeflate);
             // Deflate must make this image smaller.
             EXPECT_LT(result.size(), original.size());
             // Decoded again, the result must match the original apart from the three compression
             // fields.
             ExpectSameExcept(original, Decoded(result, scratch), kCompressionFields);
         }},
        {"compress with bytepair", kUncompressedExe, ComDecom::ID_COMPRESS, 1,
         " -compress -compressionmethod bytepair ", kCompressLog, "File was successfully compressed",
         [&](const Bytes& original, const Bytes& result) {
             EXPECT_EQ(U32At(result, kCompressionType), kBytePair);
             ExpectSameExcept(original, Decoded(result, scratch), kCompressionFields);
         }},
        {"decompress", kDeflateExe, ComDecom::ID_DECOMPRESS, 0, " -nocompress ", kDecompressLog,
         "File was successfully decompressed",
         [&](const Bytes& original, const Bytes& result) {
             EXPECT_EQ(U32At(result, kCompressionType), 0u);
             // E.g. a code offset of 0x9C and an uncompressed size of 0x1000 give a 0x109C-byte
             // file.
             EXPECT_EQ(result.size(), U32At(original, kCodeOffset) + U32At(original, kUncompressedSize));
             const size_t header = U32At(original, kCodeOffset);
             // Only the header parts are compared, because the body changes form from compressed
             // to plain.
             ExpectSameExcept(Bytes(original.begin(), original.begin() + long(header)),
                              Bytes(result.begin(), result.begin() + long(header)), kCompressionFields);
         }},
        {"change the heap size", kDeflateExe, ComDecom::ID_CHANGE_HEAP_SIZE, 0, " -heap 100000 4000000 ", kHeapLog,
         "HEAP size successfully changed",
         [&](const Bytes& original, const Bytes& result) {
             // 100000 comes from the page and 4000000 is the value RunSuccessfully types.
             EXPECT_EQ(U32At(result, kHeapMin), 100000u);
             EXPECT_EQ(U32At(result, kHeapMax), 4000000u);
             // Changing the heap keeps the deflate compression the image had.
             EXPECT_EQ(U32At(result, kCompressionType), kDeflate);
             // The whole file is compared, body included, skipping the CRC, the time and the 8
             // bytes holding both heap words.
             ExpectSameExcept(original, result, {{0x14, 4}, {0x24, 8}, {kHeapMin, 8}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of its corpus image under the same name, which
        // overwrites the previous case's result.
        const wxString file = CopyToWork(CorpusImage(c.image), "target.exe");
        const Bytes original = ReadBytes(file);
        Choose(file);
        SelectMethod(c.method);
        RunSuccessfully(c.button, c.success);

        ExpectLog(Log()->GetValue(), ChangedLog(c.log, file));
        // Quoted translator path, the case's options with their blanks, quoted file: e.g.
        // "\"/w/petran.exe\" -nocompress \"/w/target.exe\"".
        EXPECT_EQ(m_page->CommandLine(), "\"" + TranslatorPath().GetFullPath() + "\"" + c.options + "\"" + file + "\"");
        c.check(original, ReadBytes(file));
    }
}

// Through the page, one real image goes the whole way: compressed with each method, decompressed,
// its heap changed. Each step leaves exactly the bytes the image library makes of the step before,
// so every system the program is built for gives the same file.
TEST_F(RunsTest, RoundTripThroughThePageGivesTheLibrarysBytes)
{
    if (CorpusImage(kUncompressedExe).empty())
        GTEST_SKIP() << "corpus images not found under " << QUARNEL_CORPUS_DIR;
    UseBuiltTranslator();
    const wxString file = CopyToWork(CorpusImage(kUncompressedExe), "round trip.exe");
    Choose(file);

    e32::ImageChanges heap;
    // 100000 and 4000000 are the values the page passes when 4000000 is typed at the prompt.
    heap.header.heap = e32::HeapSizes{100000, 4000000};
    const struct {
        const char* what;
        int button;
        int method;
        e32::ImageChanges changes;
        const char* success;
    } steps[] = {
        {"compress with deflate", ComDecom::ID_COMPRESS, 0, {{}, e32::Compression::Deflate}, "File was successfully compressed"},
        {"compress with bytepair", ComDecom::ID_COMPRESS, 1, {{}, e32::Compression::BytePair}, "File was successfully compressed"},
        {"decompress", ComDecom::ID_DECOMPRESS, 0, {{}, e32::Compression::None}, "File was successfully decompressed"},
        {"change the heap size", ComDecom::ID_CHANGE_HEAP_SIZE, 0, heap, "HEAP size successfully changed"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step starts from the bytes the previous one left, so the expected result is built
        // from those same bytes, not from the original image.
        const Bytes before = ReadBytes(file);
        const Bytes expected = e32::rewriteImage(before, step.changes).file;
        SelectMethod(step.method);
        RunSuccessfully(step.button, step.success);
        // Compared with == inside EXPECT_TRUE, so a failure prints no dump of two whole images.
        EXPECT_TRUE(ReadBytes(file) == expected);
    }
}

TEST_F(RunsTest, FileThatIsNoImageIsReportedWithTheTranslatorsOwnWords)
{
    UseBuiltTranslator();
    const wxString file = WorkPath("notes.exe");
    // Plain text with an image's extension; the translator refuses it for every operation.
    WriteText(file, "not a Symbian image\n");
    const Bytes original = ReadBytes(file);
    Choose(file);

    const struct {
        int button;
        std::vector<std::string> options;
        const OperationLog& log;
    } cases[] = {
        {ComDecom::ID_COMPRESS, {"-compress", "-compressionmethod", "deflate"}, kCompressLog},
        {ComDecom::ID_DECOMPRESS, {"-nocompress"}, kDecompressLog},
        {ComDecom::ID_CHANGE_HEAP_SIZE, {"-heap", "100000", "4000000"}, kHeapLog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log.failure);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(file.utf8_string());
        // The translator's stderr for the same arguments becomes the "Error:" block the log must
        // show.
        const std::vector<std::string> ownWords = RunPetran(arguments);
        EXPECT_FALSE(ownWords.empty()) << "the translator should say why it refuses";

        // Only the heap button prompts first; here 4000000 is typed, as in the direct run's
        // arguments.
        if (c.button == ComDecom::ID_CHANGE_HEAP_SIZE) {
            wxTEST_DIALOG(guitest::Click(Button(c.button)), guitest::ExpectTextEntry("4000000"),
                          ErrorBox(c.log.failure));

        } else {
            wxTEST_DIALOG(guitest::Click(Button(c.button)), ErrorBox(c.log.failure));
        }
        ExpectLog(Log()->GetValue(), UnchangedLog(c.log, ownWords));
        // A refused run must leave every byte of the file as it was.
        EXPECT_EQ(ReadBytes(file), original);
    }
}

TEST_F(RunsTest, TranslatorThatCannotStartLeavesTheResultLineUnfinished)
{
    const wxString file = WorkPath("app.exe");
    WriteText(file, "image");
    Choose(file);
    const wxString notExecutable = WorkPath("petran-without-x-bit");
    // Written without the execute bit, so starting it fails even though the file exists.
    WriteText(notExecutable, "#!/bin/sh\ntouch \"$3\"\n");

    // A missing program and a file that cannot be run must both fail to start.
    for (const wxString& translator : {WorkPath("no-such-petran"), notExecutable}) {
        SCOPED_TRACE(translator.utf8_string());
        TranslatorPath() = wxFileName(translator);
        wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_DECOMPRESS)), ErrorBox("Failed to execute command"));
        // The log stops at "Result: " with nothing after it: no result text and no error lines.
        ExpectLog(Log()->GetValue(), StartedLog(kDecompressLog, file));
        // The command text is still recorded for the run that could not start.
        EXPECT_EQ(m_page->CommandLine(), "\"" + translator + "\" -nocompress \"" + file + "\"");
    }
}

// Sets a file's modification time to a whole second plus `nanoseconds`.
void SetModificationTime(const wxString& path, time_t seconds, long nanoseconds)
{
    quarnel::test::setModificationTime(
        FsPath(path), quarnel::test::FileTime(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

TEST_F(RunsTest, OnlyAChangedModificationTimeCountsAsSuccess)
{
    // 100 seconds in the past, so any rewrite during the run gives a newer time.
    const time_t aWhileAgo = time(nullptr) - 100;
    const struct {
        const char* what;
        const char* steps;
        bool targetExists;
        bool changed;
        std::vector<std::string> shownLines; // below the result line
    } cases[] = {
        // The toolkit's times are whole seconds; this change is within the same second.
        {"rewrite within the same second", "subsecond", true, true, {}},
        {"file removed by the run", "remove", true, true, {}},
        {"changed, but with a failing status and complaints", "append=more;err=warning;exit=3", true, true, {"warning"}},
        {"untouched, complaining on several lines", "err=first;err=;err=third;exit=0", true, false,
         {"first", "", "third"}},
        {"untouched, silent", "exit=0", true, false, {}},
        {"untouched, output on stdout only", "out=all fine", true, false, {}},
        {"missing target, silent", "exit=0", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Success is decided by the file's time or its removal, never by exit status or stderr:
        // e.g. "exit=3" with a change still counts as success.
        UseFakeTranslator(c.steps);
        const wxString file = WorkPath("app.exe");
        // Removes the previous case's file, so the missing-target case really has no file.
        if (wxFileExists(file))
            wxRemoveFile(file);
        if (c.targetExists) {
            WriteText(file, "image");
            // 100000000 ns is 0.1 s past the whole second, leaving room for a later time within
            // that same second.
            SetModificationTime(file, aWhileAgo, 100000000);
        }
        Choose(file);
        if (c.changed) {
            wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), InfoBox("File was successfully compressed"));
            ExpectLog(Log()->GetValue(), ChangedLog(kCompressLog, file, c.shownLines));
        } else {
            wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), ErrorBox("Unable to compress file"));
            ExpectLog(Log()->GetValue(), UnchangedLog(kCompressLog, c.shownLines));
        }
    }
}

// The page takes no input while the translator runs, but the window stays enabled: a disabled window
// can't take the close box's request on every system.
TEST_F(RunsTest, ThePageIsDisabledAndBusyWhileTheTranslatorRunsButNotTheWindow)
{
    // Sleeps 600 ms; the timer fires at 200 ms, during the run, and only if the page handles
    // events while it waits.
    UseFakeTranslator("sleep=600;touch=0");
    const wxString file = WorkPath("app.exe");
    WriteText(file, "image");
    Choose(file);

    // The button flag starts true, so the button check fails both when it is still enabled and
    // when no sample was taken.
    bool sampled = false, frameEnabledDuringRun = false, buttonEnabledDuringRun = true, busyDuringRun = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        sampled = true;
        frameEnabledDuringRun = m_frame->IsEnabled();
        buttonEnabledDuringRun = Button(ComDecom::ID_COMPRESS)->IsEnabled();
        busyDuringRun = wxIsBusy();
    });
    timer.StartOnce(200);
    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), InfoBox("File was successfully compressed"));

    // If the timer never fired, the page handled no events during the run and the other checks
    // mean nothing.
    ASSERT_TRUE(sampled);
    EXPECT_TRUE(frameEnabledDuringRun);
    EXPECT_FALSE(buttonEnabledDuringRun);
    EXPECT_TRUE(busyDuringRun);
    // After the run the button is enabled again and the busy state is over.
    EXPECT_TRUE(Button(ComDecom::ID_COMPRESS)->IsEnabled());
    EXPECT_FALSE(wxIsBusy());
}

TEST_F(RunsTest, NothingHappensWithoutAFileOrAHeapValue)
{
    UseFakeTranslator("touch=0");
    const wxString file = WorkPath("app.exe");
    WriteText(file, "image");
    Choose(file);
    // A first successful run gives a non-empty log and command that later clicks must leave as
    // they are.
    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_DECOMPRESS)), InfoBox("File was successfully decompressed"));
    const wxString log = Log()->GetValue();
    const wxString command = m_page->CommandLine();
    ASSERT_FALSE(log.empty());

    // A refused drop leaves the path field empty; then no button does anything (any dialog would
    // fail the test).
    Choose(WorkPath("notes.txt"));
    ASSERT_TRUE(PathField()->IsEmpty());
    for (int id : {ComDecom::ID_COMPRESS, ComDecom::ID_DECOMPRESS, ComDecom::ID_CHANGE_HEAP_SIZE}) {
        // Clicked outside wxTEST_DIALOG, so any dialog that opens makes the test fail.
        guitest::Click(Button(id));
        EXPECT_EQ(Log()->GetValue(), log) << id;
        EXPECT_EQ(m_page->CommandLine(), command) << id;
    }

    // With a file, a heap prompt that is cancelled or left empty ends the click.
    Choose(file);
    // A prompt cancelled with text in it, and one confirmed with OK but left empty, must both end
    // the click.
    const struct {
        const char* what;
        const char* typed;
        int answer;
    } prompts[] = {{"cancelled", "4000000", wxID_CANCEL}, {"empty", "", wxID_OK}};
    for (const auto& p : prompts) {
        wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_CHANGE_HEAP_SIZE)),
                      guitest::ExpectTextEntry(p.typed, p.answer).Expecting(kHeapPrompt, kHeapCaption));
        EXPECT_EQ(Log()->GetValue(), log) << p.what;
        EXPECT_EQ(m_page->CommandLine(), command) << p.what;
    }
}

// A name with quotes where the system allows them (Windows does not: there, single quotes).
wxString QuotedName(const char* rest)
{
    // E.g. on Linux this gives the name my "quoted" file plus the rest; on Windows the quotes are
    // single.
    const char quote = wxFileName::GetForbiddenChars().Contains('"') ? '\'' : '"';
    return wxString::Format("my %cquoted%c file%s", quote, quote, rest);
}

// Typed values and file names reach the translator as single arguments, whatever they hold.
TEST_F(RunsTest, TypedValueAndFileNameEachReachTheTranslatorAsOneArgument)
{
    const wxString recorded = WorkPath("arguments.txt");
    UseFakeTranslator("record=" + recorded.utf8_string());
    const wxString translator = TranslatorPath().GetFullPath();
    // The name ends with " -nocompress.exe", so a name split at its blanks would pass an option to
    // the translator.
    const wxString file = WorkPath(QuotedName(" -nocompress.exe"));
    WriteText(file, "image");
    Choose(file);
    ASSERT_EQ(PathField()->GetValue(), file);

    // In each command text only the translator and the file are quoted, so a typed value with a
    // blank shows unquoted even though it is passed as one argument.
    const struct {
        int button;
        int method;
        std::vector<std::string> arguments;
        wxString commandText;
        const char* failure; // the recorder leaves the file alone
    } cases[] = {
        {ComDecom::ID_CHANGE_HEAP_SIZE,
         0,
         {"-heap", "100000", "4000000 -nocompress", file.utf8_string()},
         "\"" + translator + "\" -heap 100000 4000000 -nocompress \"" + file + "\"",
         "Unable to change HEAP size"},
        {ComDecom::ID_COMPRESS,
         1,
         {"-compress", "-compressionmethod", "bytepair", file.utf8_string()},
         "\"" + translator + "\" -compress -compressionmethod bytepair \"" + file + "\"",
         "Unable to compress file"},
        {ComDecom::ID_DECOMPRESS,
         0,
         {"-nocompress", file.utf8_string()},
         "\"" + translator + "\" -nocompress \"" + file + "\"",
         "Unable to decompress file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandText.utf8_string());
        // The record is removed first, so each case reads only the arguments of its own run.
        if (wxFileExists(recorded))
            wxRemoveFile(recorded);
        SelectMethod(c.method);
        if (c.button == ComDecom::ID_CHANGE_HEAP_SIZE) {
            wxTEST_DIALOG(guitest::Click(Button(c.button)), guitest::ExpectTextEntry("4000000 -nocompress"),
                          ErrorBox(c.failure));
        } else {
            wxTEST_DIALOG(guitest::Click(Button(c.button)), ErrorBox(c.failure));
        }
        // Each recorded line is one argument the translator received: "4000000 -nocompress" must
        // stay a single argument.
        EXPECT_EQ(ReadLines(recorded), c.arguments);
        EXPECT_EQ(m_page->CommandLine(), c.commandText);
    }
}

TEST_F(RunsTest, HeapValueWithAnOptionInItDoesNotDecompress)
{
    if (CorpusImage(kDeflateExe).empty())
        GTEST_SKIP() << "corpus image not found under " << QUARNEL_CORPUS_DIR;
    UseBuiltTranslator();
    const wxString file = CopyToWork(CorpusImage(kDeflateExe), QuotedName(".exe"));
    const Bytes original = ReadBytes(file);
    Choose(file);

    // This direct run uses the same four arguments, so its stderr is exactly what the page's log
    // must show.
    const std::vector<std::string> ownWords = RunPetran({"-heap", "100000", "4000000 -nocompress", file.utf8_string()});
    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_CHANGE_HEAP_SIZE)),
                  guitest::ExpectTextEntry("4000000 -nocompress"), ErrorBox("Unable to change HEAP size"));
    ExpectLog(Log()->GetValue(), UnchangedLog(kHeapLog, ownWords));
    EXPECT_EQ(ReadBytes(file), original) << "the file must stay exactly as it was";

    // The same file, named by the same field, is compressed when that is what is asked.
    SelectMethod(1);
    // Compressing the same file with bytepair succeeds.
    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), InfoBox("File was successfully compressed"));
    ExpectLog(Log()->GetValue(), ChangedLog(kCompressLog, file));
    EXPECT_EQ(U32At(ReadBytes(file), kCompressionType), kBytePair);
}

// Names in any script, and values whose backslashes and quotes a command line could take apart.
TEST_F(RunsTest, UnicodeNamesBackslashesAndQuotesReachTheTranslatorWhole)
{
    const wxString recorded = WorkPath("arguments.txt");
    UseFakeTranslator("record=" + recorded.utf8_string());
    // A folder name with Cyrillic letters and blanks, and below it a file name mixing two scripts.
    ASSERT_TRUE(wxFileName::Mkdir(WorkPath(wxString::FromUTF8("папка с пробелом"))));
    const wxString file = WorkPath(wxString::FromUTF8("папка с пробелом")) + wxFILE_SEP_PATH +
                          wxString::FromUTF8("Жук 日本.exe");
    WriteText(file, "image");
    Choose(file);
    ASSERT_EQ(PathField()->GetValue(), file);
    // Each typed value is compared byte for byte with the recorded argument, so one backslash or
    // quote added or lost fails.
    for (const char* typed : {"4000000\\", "\\\"4000000\\\\\"", "a\\\\\"b c\\", "\"\"", "x\\\\"}) {
        SCOPED_TRACE(typed);
        wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_CHANGE_HEAP_SIZE)), guitest::ExpectTextEntry(typed),
                      ErrorBox("Unable to change HEAP size"));
        EXPECT_EQ(ReadLines(recorded), (std::vector<std::string>{"-heap", "100000", typed, file.utf8_string()}));
    }

    // The real translator rewrites a file of that name, found through the same field.
    UseBuiltTranslator();
    // The fixture image is written over the text file, giving the real translator an image to
    // compress.
    const quarnel::test::Fixture image;
    const auto bytes = image.bytes();
    std::ofstream(FsPath(file), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
    // No method was selected in this test, so the default, deflate, is used, as the final check
    // shows.
    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), InfoBox("File was successfully compressed"));
    ExpectLog(Log()->GetValue(), ChangedLog(kCompressLog, file));
    EXPECT_EQ(U32At(ReadBytes(file), kCompressionType), kDeflate);
}

TEST_F(RunsTest, HeapValueLosesSurroundingBlanksAndStaysOneArgument)
{
    const wxString recorded = WorkPath("arguments.txt");
    UseFakeTranslator("record=" + recorded.utf8_string());
    const wxString file = WorkPath("app.exe");
    WriteText(file, "image");
    Choose(file);

    const struct {
        const char* typed;
        const char* passed; // nullptr: nothing is run
    } cases[] = {
        {" 4000000", "4000000"},    {"4000000 \t", "4000000"}, {"  0x400000  ", "0x400000"},
        {"4 000 000", "4 000 000"}, // blanks inside are for the translator to refuse
        {"   ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        if (wxFileExists(recorded))
            wxRemoveFile(recorded);
        // The log is set to "before" so that a case in which nothing runs can be recognised by the
        // log staying unchanged.
        Log()->ChangeValue("before");
        if (c.passed) {
            wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_CHANGE_HEAP_SIZE)), guitest::ExpectTextEntry(c.typed),
                          ErrorBox("Unable to change HEAP size"));
            // Blanks and tabs at both ends are removed and inner ones kept: "  0x400000  " reaches
            // the translator as "0x400000".
            EXPECT_EQ(ReadLines(recorded), (std::vector<std::string>{"-heap", "100000", c.passed, file.utf8_string()}));
        } else {
            // Only blanks become an empty value, which ends the click like an empty prompt: no run
            // and no log change.
            wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_CHANGE_HEAP_SIZE)), guitest::ExpectTextEntry(c.typed));
            EXPECT_FALSE(wxFileExists(recorded)) << "nothing should have run";
            EXPECT_EQ(Log()->GetValue(), "before");
        }
    }
}

TEST_F(RunsTest, BadHeapValueIsReportedWithoutTheHintForTerminals)
{
    UseBuiltTranslator();
    const wxString file = WorkPath("notes.exe");
    WriteText(file, "not a Symbian image\n");
    Choose(file);
    // "4MB" is passed as it is, and the translator refuses it.
    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_CHANGE_HEAP_SIZE)), guitest::ExpectTextEntry("4MB"),
                  ErrorBox("Unable to change HEAP size"));
    const wxString log = Log()->GetValue();
    // The log quotes the value as the translator's message gives it.
    EXPECT_TRUE(log.Contains("\"4MB\"")) << log;
    // No "--help" text may reach the log.
    EXPECT_FALSE(log.Contains("--help")) << log;
}

TEST_F(RunsTest, HeapChangeOfADllShowsTheTranslatorsWarningBelowTheResult)
{
    const char* const dll = "drjukka/YFB_2002B0AF.dll";
    if (CorpusImage(dll).empty())
        GTEST_SKIP() << "corpus image not found under " << QUARNEL_CORPUS_DIR;
    UseBuiltTranslator();
    const wxString file = CopyToWork(CorpusImage(dll), "library.dll");
    Choose(file);
    // The translator's own words for this change, from a run of its own on the same file.
    const std::vector<std::string> warnings = RunPetran({"-heap", "100000", "5000000", file.utf8_string()});
    ASSERT_FALSE(warnings.empty()) << "the translator should warn about a DLL's heap";

    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_CHANGE_HEAP_SIZE)), guitest::ExpectTextEntry("4000000"),
                  InfoBox("HEAP size successfully changed"));
    ExpectLog(Log()->GetValue(), ChangedLog(kHeapLog, file, warnings));
    EXPECT_EQ(U32At(ReadBytes(file), kHeapMax), 4000000u);
}

// Applications of the phones before Symbian 9 are .app files, DLLs in the old header formats:
// dropped onto the field in any case, they take the three operations with the same log and boxes.
// The heap change writes the two heap words and nothing else, with the translator's note on a
// DLL's heap; a J image deflates and decompresses back; what the old formats have no place for
// (any compression of the original format, bytepair) is refused in the translator's words.
TEST_F(RunsTest, PreSymbian9ApplicationsTakeTheOperations)
{
    const struct {
        const char* what;
        const char* image;
        bool compressible; // format J
    } cases[] = {
        {"original format", "drjukka/YuccaBrowser.app", false},
        {"J format", "drjukka/Y_Browser_075_2NdEd.SIS/YuccaBrowser.app", true},
    };
    UseBuiltTranslator();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // GTEST_SKIP inside the loop ends the whole test, so a missing first image also skips the
        // second case.
        if (CorpusImage(c.image).empty())
            GTEST_SKIP() << "corpus image not found under " << QUARNEL_CORPUS_DIR;
        const wxString file = CopyToWork(CorpusImage(c.image), "Game.APP");
        const Bytes original = ReadBytes(file);
        Choose(file);
        ASSERT_EQ(PathField()->GetValue(), file);

        // The direct run only rewrites the heap words, so `original`, read before it, stays valid
        // for comparing the other bytes.
        const std::vector<std::string> warnings = RunPetran({"-heap", "100000", "5000000", file.utf8_string()});
        ASSERT_FALSE(warnings.empty()) << "the translator should note that a DLL's heap is its host's";
        RunSuccessfully(ComDecom::ID_CHANGE_HEAP_SIZE, "HEAP size successfully changed");
        ExpectLog(Log()->GetValue(), ChangedLog(kHeapLog, file, warnings));
        const Bytes changed = ReadBytes(file);
        EXPECT_EQ(U32At(changed, kHeapMin), 100000u);
        EXPECT_EQ(U32At(changed, kHeapMax), 4000000u);
        // Only the 8 heap bytes may differ; unlike the newer format, no CRC or time field is
        // skipped.
        ExpectSameExcept(original, changed, {{kHeapMin, 8}});

        // The translator's refusal for bytepair, taken first, is what the log must show after the
        // page's attempt.
        const std::vector<std::string> bytepairWords =
            RunPetran({"-compress", "-compressionmethod", "bytepair", file.utf8_string()});
        SelectMethod(1);
        wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), ErrorBox(kCompressLog.failure));
        ExpectLog(Log()->GetValue(), UnchangedLog(kCompressLog, bytepairWords));
        // The refused compression leaves the heap-changed bytes untouched.
        EXPECT_EQ(ReadBytes(file), changed);

        SelectMethod(0);
        if (!c.compressible) {
            const std::vector<std::string> ownWords =
                RunPetran({"-compress", "-compressionmethod", "deflate", file.utf8_string()});
            ASSERT_FALSE(ownWords.empty());
            wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), ErrorBox(kCompressLog.failure));
            ExpectLog(Log()->GetValue(), UnchangedLog(kCompressLog, ownWords));
            EXPECT_EQ(ReadBytes(file), changed);
            // The original format cannot be compressed, so its case ends here and decompression is
            // not tried.
            continue;
        }
        RunSuccessfully(ComDecom::ID_COMPRESS, "File was successfully compressed");
        ExpectLog(Log()->GetValue(), ChangedLog(kCompressLog, file));
        const Bytes compressed = ReadBytes(file);
        EXPECT_EQ(U32At(compressed, kCompressionType), kDeflate);
        // E.g. a 0x1000-byte changed file gives a code offset of 0x7C and an uncompressed size of
        // 0xF84.
        EXPECT_EQ(U32At(compressed, kCodeOffset), 0x7Cu);
        EXPECT_EQ(U32At(compressed, kUncompressedSize), changed.size() - 0x7C);
        RunSuccessfully(ComDecom::ID_DECOMPRESS, "File was successfully decompressed");
        ExpectLog(Log()->GetValue(), ChangedLog(kDecompressLog, file));
        // Decompression gives back exactly the heap-changed bytes.
        EXPECT_EQ(ReadBytes(file), changed);
    }
}

// The line of the log shown at the top of its visible area.
long FirstVisibleLogLine(wxTextCtrl* log)
{
    long position = 0;
    // (4, 4) is just inside the top-left corner; PositionToXY turns the character there into a
    // line, and line stays -1 if it cannot.
    log->HitTest(wxPoint(4, 4), &position);
    long column = 0, line = -1;
    log->PositionToXY(position, &column, &line);
    return line;
}

TEST_F(RunsTest, LogShowsItsFirstLinesAfterARun)
{
    const wxString file = WorkPath("app.exe");
    const struct {
        const char* what;
        const char* steps;
        bool changed;
    } cases[] = {
        {"failure with many error lines", "errors=40 error;exit=1", false},
        {"success with many warnings", "errors=40 warning;touch=3600", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseFakeTranslator(c.steps);
        WriteText(file, "image");
        SetModificationTime(file, time(nullptr) - 100, 0);
        Choose(file);
        if (c.changed) {
            wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), InfoBox("File was successfully compressed"));
        } else {
            wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), ErrorBox("Unable to compress file"));
        }
        // Lets scrolling finish after the box closes and before the position is read.
        guitest::PumpEvents(300);
        // More than 40 lines, more than the log can show at once, so its first line can only be
        // visible if it scrolled back to the top.
        ASSERT_GT(Log()->GetNumberOfLines(), 40);
        EXPECT_EQ(FirstVisibleLogLine(Log()), 0);
    }
}

// The logical line of the log shown at the bottom of its visible area.
long LastVisibleLogLine(wxTextCtrl* log)
{
    long position = 0;
    // 4 pixels above the bottom of the client area, inside its last visible line.
    log->HitTest(wxPoint(4, log->GetClientSize().y - 4), &position);
    long column = 0, line = -1;
    log->PositionToXY(position, &column, &line);
    return line;
}

TEST_F(RunsTest, LogShowsTheResultLineWhenALongPathWraps)
{
    // About 250 characters: the path wraps over several lines of the log.
    const wxString folder = WorkPath(wxString('d', 120));
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString file = folder + wxFILE_SEP_PATH + wxString('f', 120) + ".exe";
    UseFakeTranslator("touch=3600");
    WriteText(file, "image");
    SetModificationTime(file, time(nullptr) - 100, 0);
    Choose(file);
    wxTEST_DIALOG(guitest::Click(Button(ComDecom::ID_COMPRESS)), InfoBox("File was successfully compressed"));
    guitest::PumpEvents(300);

    long resultLine = -1;
    // The last line containing the result text is kept, in case the path itself wraps onto more
    // than one line.
    for (long line = 0; line < Log()->GetNumberOfLines(); ++line)
        if (Log()->GetLineText(line).Contains("Result: File compressed"))
            resultLine = line;
    ASSERT_GE(resultLine, 0) << Log()->GetValue().utf8_string();
    EXPECT_GE(resultLine, FirstVisibleLogLine(Log()));
    EXPECT_LE(resultLine, LastVisibleLogLine(Log())) << "the result line is below the visible lines";
}

// Separators go between elements only: an empty list gives "", two empty strings give one "\n",
// and backslashes and newlines inside an element pass through as they are.
TEST(JoinStringsTest, JoinsWithOneSeparatorBetweenElementsAndEscapesNothing)
{
    const struct {
        std::vector<wxString> strings;
        wxString joined;
    } cases[] = {
        {{}, ""},
        {{"one"}, "one"},
        {{"a", "", "c"}, "a\n\nc"},
        {{"", ""}, "\n"},
        {{"C:\\dir\\file", "line\nwith its own end"}, "C:\\dir\\file\nline\nwith its own end"},
    };
    for (const auto& c : cases) {
        wxArrayString strings;
        for (const wxString& s : c.strings)
            strings.Add(s);
        EXPECT_EQ(JoinStrings(strings, '\n'), c.joined);
    }
}

} // namespace
} // namespace comdecom
