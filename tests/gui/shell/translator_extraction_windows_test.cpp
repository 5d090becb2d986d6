// The private folder on Windows: its security descriptor grants the user alone, the translator is
// made in it as a new file, and the open lock file keeps it from every cleanup while the window
// lives.
#include "main_window_fixture.h"

#include "support/win32.h"
#include "translator/extracted_translator.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <string>

namespace {

// The user this test runs as, from its process token; a SID has at most 68 bytes.
struct User {
    TOKEN_USER token;
    unsigned char sid[SECURITY_MAX_SID_SIZE];
};

bool ReadUser(User& user)
{
    HANDLE token = nullptr;
    DWORD size = 0;
    const bool read = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                      GetTokenInformation(token, TokenUser, &user, sizeof user, &size);
    if (token != nullptr)
        CloseHandle(token);
    return read;
}

std::string SidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (sid == nullptr || !ConvertSidToStringSidW(sid, &text))
        return "(no SID)";
    const std::string utf8 = wxString(text).utf8_string();
    LocalFree(text);
    return utf8;
}

// The descriptor as text, for a failure message.
std::string Sddl(PSECURITY_DESCRIPTOR descriptor)
{
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
        return "(unreadable)";
    const std::string utf8 = wxString(text).utf8_string();
    LocalFree(text);
    return utf8;
}

// What is wrong with the security of `path` for a file only the user may use: "" when it is owned
// by the user and its list holds one entry, which grants the user everything. `protectedList`:
// the list must not take entries from the folder above (the private folder itself); otherwise
// its entry must be the inherited one (the files inside).
std::string OwnerOnlyProblem(const std::string& path, bool protectedList)
{
    User me{};
    if (!ReadUser(me))
        return "the user's token can't be read";
    const PSID user = me.token.User.Sid;
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(FsPath(path).c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &list, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return "its security can't be read";
    std::string problem;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    ACCESS_ALLOWED_ACE* entry = nullptr;
    if (owner == nullptr || !EqualSid(owner, user))
        problem = "owned by " + SidText(owner) + ", not by " + SidText(user);
    else if (list == nullptr)
        problem = "no access list: everyone may use it";
    else if (list->AceCount != 1)
        problem = std::to_string(list->AceCount) + " entries in its access list: " + Sddl(descriptor);
    else if (!GetAce(list, 0, reinterpret_cast<void**>(&entry)) || entry->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
        problem = "its entry does not grant";
    else if (!EqualSid(reinterpret_cast<PSID>(&entry->SidStart), user))
        problem = "its entry is for " + SidText(reinterpret_cast<PSID>(&entry->SidStart));
    else if ((entry->Mask & FILE_ALL_ACCESS) != FILE_ALL_ACCESS)
        problem = "its entry grants less than everything";
    else if (protectedList && (control & SE_DACL_PROTECTED) == 0)
        problem = "its list takes entries from the folder above";
    else if (!protectedList && (entry->Header.AceFlags & INHERITED_ACE) == 0)
        problem = "its entry is not the one inherited from the private folder";
    LocalFree(descriptor);
    return problem;
}

std::string PrivateFolderPrefix()
{
    return "quarnel-" + std::to_string(GetCurrentProcessId()) + "-";
}

} // namespace

TEST_F(MainWindowTest, TranslatorIsExtractedIntoAnOwnerOnlyFolderAsTheBuiltBytes)
{
    OpenWindow();
    const std::vector<std::string> entries = Entries(m_scratch.Path());
    ASSERT_EQ(entries.size(), 1u);
    const std::string& name = entries.front();
    EXPECT_EQ(name.rfind(PrivateFolderPrefix(), 0), 0u) << name;
    EXPECT_EQ(name.size(), PrivateFolderPrefix().size() + 6) << name;
    EXPECT_EQ(PrivateFolderOwner(name), static_cast<pid_t>(GetCurrentProcessId()));

    const std::string folder = m_scratch / name;
    EXPECT_TRUE(std::filesystem::is_directory(FsPath(folder)));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"owner.lock", "petran.exe"}));

    const std::string file = folder + "\\petran.exe";
    EXPECT_EQ(TranslatorPath().GetFullPath().utf8_string(), file);
    const std::string built = ReadBytes(QUARNEL_EMBEDDED_PETRAN);
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(ReadBytes(file) == built) << "the extracted translator differs from the built one";
    EXPECT_TRUE(RunsToSuccess({file, "-h"})) << "the extracted translator does not run";

    if (quarnel::test::win32::runningUnderWine())
        GTEST_SKIP() << "Wine does not keep the access list a folder is made with: it makes one from the Unix mode "
                        "(with SYSTEM, and Everyone for the files), so only Windows can show the owner-only list";
    EXPECT_EQ(OwnerOnlyProblem(folder, true), "");
    EXPECT_EQ(OwnerOnlyProblem(file, false), "");
}

TEST_F(MainWindowTest, TheFolderIsHeldForTheWindowsWholeLife)
{
    OpenWindow();
    const std::string folder = TranslatorPath().GetPath().utf8_string();
    const std::wstring lock = FsPath(folder + "\\owner.lock").wstring();
    EXPECT_FALSE(LockIsFree(folder)) << "a cleanup could take the lock file of a live folder";
    EXPECT_FALSE(DeleteFileW(lock.c_str())) << "the lock file of a live folder could be deleted";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Reading it is allowed: it says nothing, it only has to stay open.
    const HANDLE reader = CreateFileW(lock.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    RemoveStalePrivateFolders(m_scratch.Path()); // as another program's start would
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"owner.lock", "petran.exe"}));
    CloseWindow(false);
    EXPECT_TRUE(Entries(m_scratch.Path()).empty());
}

TEST_F(MainWindowTest, UnusableTemporaryFolderShowsTheBoxAndTheWindowStillOpens)
{
    for (const bool plainFile : {false, true}) {
        SCOPED_TRACE(plainFile ? "plain file" : "missing");
        const std::string temporary = m_scratch / (plainFile ? "plain-file" : "missing");
        if (plainFile)
            WriteBytes(temporary, "not a folder");
        TemporaryFolder() = wxString::FromUTF8(temporary);

        Okno* frame = nullptr;
        testing::internal::CaptureStderr();
        wxTEST_DIALOG(frame = OpenWindow(), ExpectExtractionFailureBox());
        const std::string said = testing::internal::GetCapturedStderr();
        // The system's words for why the folder can't be made follow the folder's name.
        const std::string start = "Unable to extract petran.exe\n" + temporary + ": ";
        EXPECT_EQ(said.rfind(start, 0), 0u) << said;
        EXPECT_GT(said.size(), start.size() + 1) << said;
        EXPECT_EQ(said.back(), '\n');
        // The program's two lines and nothing from the toolkit, whose own error reports would
        // show as a second box beside the program's.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
        EXPECT_FALSE(TranslatorPath().IsOk());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
        CloseWindow(true);
        EXPECT_FALSE(m_window);
    }
    EXPECT_EQ(Entries(m_scratch.Path()), std::vector<std::string>{"plain-file"});
}

TEST_F(MainWindowTest, TemporaryFolderWithANameInAnyScriptHoldsTheTranslator)
{
    const std::string temporary = m_scratch / "Жук 日本 temp";
    ASSERT_TRUE(std::filesystem::create_directory(FsPath(temporary)));
    TemporaryFolder() = wxString::FromUTF8(temporary);
    OpenWindow(); // no box: a box would fail the test
    const std::string translator = TranslatorPath().GetFullPath().utf8_string();
    EXPECT_EQ(translator.rfind(temporary + "\\quarnel-", 0), 0u) << translator;
    EXPECT_TRUE(ReadBytes(translator) == ReadBytes(QUARNEL_EMBEDDED_PETRAN));
    EXPECT_TRUE(RunsToSuccess({translator, "-h"})) << "the extracted translator does not run";
    CloseWindow(false);
    EXPECT_TRUE(Entries(temporary).empty());
}
