// The resource section of a Windows executable of this project (the tests carry the same one as
// quarnel.exe): the translator as RCDATA "PETRAN", the icon group "IKONA" with its five sizes,
// and our manifest as the only one.
#include "main_window_fixture.h"

#include "translator/resource_stream.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The bytes of a resource of this executable; empty when there is none.
std::string ResourceBytes(LPCWSTR name, LPCWSTR type)
{
    const HRSRC found = FindResourceW(nullptr, name, type);
    if (found == nullptr)
        return {};
    const void* bytes = LockResource(LoadResource(nullptr, found));
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found)) : std::string();
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names)
{
    reinterpret_cast<std::vector<std::string>*>(names)->push_back(
        IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                             : wxString(name).utf8_string());
    return TRUE;
}

// The names of the resources of `type`, in the order the resource section lists them.
std::vector<std::string> ResourceNames(LPCWSTR type)
{
    std::vector<std::string> names;
    EnumResourceNamesW(nullptr, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

} // namespace

TEST(ResourceStream, ExecutableCarriesTheBuiltTranslatorAsRcdata)
{
    const std::string built = ReadBytes(QUARNEL_EMBEDDED_PETRAN);
    ASSERT_FALSE(built.empty());
    for (const char* name : {"PETRAN", "petran", "PeTrAn"}) {
        SCOPED_TRACE(name);
        const auto stream = OpenResourceStream(name);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->GetSize(), built.size());
        std::string read(built.size(), '\0');
        EXPECT_EQ(stream->Read(read.data(), read.size()).LastRead(), built.size());
        EXPECT_TRUE(read == built);
    }
    // The icon is a group of icons, not a block of bytes; numbers are not names.
    for (const char* name : {"ikona", "#10", "", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenResourceStream(name), nullptr);
    }
}

TEST(ProgramIcon, GroupHoldsFiveSizesAndIsTheFirstIconOfTheFile)
{
    // Explorer shows the first icon group; wx.rc's own come after ours by name.
    const std::vector<std::string> groups = ResourceNames(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front(), "IKONA");

    const std::string group = ResourceBytes(L"IKONA", MAKEINTRESOURCEW(14));
    ASSERT_GE(group.size(), 6u);
    const auto count = static_cast<unsigned char>(group[4]);
    ASSERT_EQ(count, 5u);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (unsigned i = 0; i < count; ++i) {
        const int width = static_cast<unsigned char>(group[6 + 14 * i]);
        sizes.push_back(width == 0 ? 256 : width); // 256 is written as 0
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
}

TEST(Manifest, OursIsTheOnlyOneAndAsksForWhatTheProgramNeeds)
{
    EXPECT_EQ(ResourceNames(MAKEINTRESOURCEW(24) /* RT_MANIFEST */), std::vector<std::string>{"#1"});
    const std::string manifest = ResourceBytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    for (const char* wanted : {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "level=\"asInvoker\"",
                               ">PerMonitorV2", ">UTF-8</activeCodePage>", "name=\"Quarnel\""}) {
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
    }
    // What the system made of it: UTF-8 is the ANSI code page where the system honours that.
    if (GetACP() != CP_UTF8)
        GTEST_LOG_(INFO) << "the ANSI code page is " << GetACP() << ": this system does not apply activeCodePage";
}
