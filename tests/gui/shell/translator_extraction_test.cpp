#include "main_window_fixture.h"

#include "translator/translator_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The box a failed extraction shows: checked in full, and shown before the main window.
class ExpectExtractionFailureBox : public wxExpectModalBase<wxMessageDialogBase, ExpectExtractionFailureBox> {
protected:
    int OnInvoked(wxMessageDialogBase* box) const override
    {
        EXPECT_EQ(box->GetMessage(), "Unable to extract petran.exe");
        EXPECT_EQ(box->GetCaption(), "Message");
        const long style = box->GetMessageDialogStyle();
        EXPECT_EQ(style & (wxOK | wxCENTRE), wxOK | wxCENTRE);
        EXPECT_EQ(style & (wxCANCEL | wxYES_NO), 0);
        EXPECT_EQ(style & (wxICON_ERROR | wxICON_WARNING | wxICON_QUESTION), 0);
        EXPECT_EQ(box->GetParent(), nullptr);
        for (wxWindow* window : wxTopLevelWindows)
            EXPECT_FALSE(dynamic_cast<Okno*>(window) != nullptr && window->IsShown())
                << "the main window showed before the box";
        return wxID_OK;
    }
};

struct Stat {
    bool ok;
    struct stat info;
};

Stat LinkStat(const std::string& path)
{
    Stat result{};
    result.ok = lstat(path.c_str(), &result.info) == 0;
    return result;
}

std::string PrivateFolderPrefix()
{
    return "quarnel-" + std::to_string(getpid()) + "-";
}

} // namespace

TEST_F(MainWindowTest, TranslatorIsExtractedIntoAPrivateFolderAsTheBuiltBytes)
{
    OpenWindow();
    const std::vector<std::string> entries = Entries(m_scratch.Path());
    ASSERT_EQ(entries.size(), 1u);
    const std::string& name = entries.front();
    EXPECT_EQ(name.rfind(PrivateFolderPrefix(), 0), 0u) << name;
    EXPECT_EQ(name.size(), PrivateFolderPrefix().size() + 6) << name;

    const std::string folder = m_scratch / name;
    const Stat folderStat = LinkStat(folder);
    ASSERT_TRUE(folderStat.ok);
    EXPECT_TRUE(S_ISDIR(folderStat.info.st_mode));
    EXPECT_EQ(folderStat.info.st_mode & 07777, 0700u);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"petran.exe"});

    const std::string file = folder + "/petran.exe";
    const Stat fileStat = LinkStat(file);
    ASSERT_TRUE(fileStat.ok);
    EXPECT_TRUE(S_ISREG(fileStat.info.st_mode));
    EXPECT_EQ(fileStat.info.st_mode & 07777, 0700u);
    EXPECT_EQ(TranslatorPath().GetFullPath().utf8_string(), file);

    const std::string built = ReadBytes(QUARNEL_EMBEDDED_PETRAN);
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(ReadBytes(file) == built) << "the extracted translator differs from the built one";
}

TEST_F(MainWindowTest, EachWindowGetsAFreshPrivateFolder)
{
    OpenWindow();
    const std::vector<std::string> first = Entries(m_scratch.Path());
    CloseWindow(true);
    OpenWindow();
    const std::vector<std::string> second = Entries(m_scratch.Path());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first, second);
}

TEST_F(MainWindowTest, UnusableTemporaryFolderShowsTheBoxAndTheWindowStillOpens)
{
    const struct {
        const char* what;
        bool plainFile;
    } cases[] = {
        {"missing", false},
        {"plain-file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string temporary = m_scratch / c.what;
        if (c.plainFile)
            WriteBytes(temporary, "not a folder");
        TemporaryFolder() = wxString::FromUTF8(temporary);

        Okno* frame = nullptr;
        wxTEST_DIALOG(frame = OpenWindow(), ExpectExtractionFailureBox());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_EQ(frame->GetChildren().size(), 1u);
        CloseWindow(true);
        EXPECT_FALSE(m_window);
    }
    EXPECT_EQ(Entries(m_scratch.Path()), std::vector<std::string>{"plain-file"});
}

TEST_F(MainWindowTest, LaterExtractionsReplaceTheFirstOrDoNothing)
{
    Okno* frame = OpenWindow();
    const std::vector<std::string> first = Entries(m_scratch.Path());
    ASSERT_EQ(first.size(), 1u);

    frame->ExtractTranslator("no such resource"); // silent, writes nothing
    EXPECT_EQ(Entries(m_scratch.Path()), first);

    frame->ExtractTranslator("PETRAN");
    const std::vector<std::string> second = Entries(m_scratch.Path());
    ASSERT_EQ(second.size(), 1u) << "the first private folder was left behind";
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadBytes(TranslatorPath().GetFullPath().utf8_string()),
              ReadBytes(QUARNEL_EMBEDDED_PETRAN));
}

TEST_F(MainWindowTest, CloseRemovesTheTranslatorAndItsFolder)
{
    for (const bool fileGoneBeforeClose : {false, true}) {
        SCOPED_TRACE(fileGoneBeforeClose ? "file already gone" : "file present");
        OpenWindow();
        ASSERT_EQ(Entries(m_scratch.Path()).size(), 1u);
        if (fileGoneBeforeClose) {
            ASSERT_EQ(unlink(TranslatorPath().GetFullPath().utf8_string().c_str()), 0);
        }
        CloseWindow(false);
        EXPECT_FALSE(m_window);
        EXPECT_TRUE(Entries(m_scratch.Path()).empty());
    }
}
