// The resource section of a Windows executable of this project (the tests carry the same one as
// quarnel.exe): the translator as RCDATA "PETRAN" and our manifest as the only one; and the
// icon group, manifest and version of the built quarnel.exe and petran.exe.
#include "main_window_fixture.h"

#include "translator/resource_stream.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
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

namespace {

// A built executable opened as data, as Explorer reads it for its icon and its Properties.
class BuiltExecutable {
public:
    explicit BuiltExecutable(const char* path)
        : m_path(wxString::FromUTF8(path).ToStdWstring()),
          m_module(LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~BuiltExecutable()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    BuiltExecutable(const BuiltExecutable&) = delete;
    BuiltExecutable& operator=(const BuiltExecutable&) = delete;

    bool Loaded() const { return m_module != nullptr; }

    std::vector<std::string> Names(LPCWSTR type) const
    {
        std::vector<std::string> names;
        EnumResourceNamesW(m_module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
        return names;
    }

    std::string Bytes(LPCWSTR name, LPCWSTR type) const
    {
        const HRSRC found = FindResourceW(m_module, name, type);
        if (found == nullptr)
            return {};
        const void* bytes = LockResource(LoadResource(m_module, found));
        return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(m_module, found)) : std::string();
    }

    // A string of the version resource, as the file's Properties show it.
    std::string VersionString(const wchar_t* name) const
    {
        DWORD ignored = 0;
        std::vector<char> block(GetFileVersionInfoSizeW(m_path.c_str(), &ignored));
        if (block.empty() || !GetFileVersionInfoW(m_path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()))
            return {};
        void* value = nullptr;
        UINT length = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0)
            return {};
        return wxString(static_cast<const wchar_t*>(value)).utf8_string();
    }

private:
    std::wstring m_path;
    HMODULE m_module;
};

} // namespace

// Both programs carry the icon (first of their icon groups, so Explorer shows it) with every image
// older and newer displays take, the manifest and a version that Explorer's Details page shows,
// with the holder and the copyright line of the licence.
TEST(BuiltPrograms, CarryTheIconTheManifestAndTheVersion)
{
    const std::string licence = ReadBytes(QUARNEL_LICENSE_FILE);
    const std::size_t copyrightAt = licence.find("Copyright (c) ");
    ASSERT_NE(copyrightAt, std::string::npos);
    const std::string copyright = licence.substr(copyrightAt, licence.find('\n', copyrightAt) - copyrightAt);
    const struct {
        const char* path;
        const char* fileName;
    } programs[] = {{QUARNEL_PROGRAM, "quarnel.exe"}, {PETRAN_EXE, "petran.exe"}};
    for (const auto& program : programs) {
        SCOPED_TRACE(program.fileName);
        const BuiltExecutable resources(program.path);
        ASSERT_TRUE(resources.Loaded());

        const std::vector<std::string> groups = resources.Names(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(groups.front(), "IKONA");
        const std::string group = resources.Bytes(L"IKONA", MAKEINTRESOURCEW(14));
        ASSERT_GE(group.size(), 6u);
        const auto count = static_cast<unsigned char>(group[4]);
        ASSERT_EQ(group.size(), 6u + 14u * count);
        std::vector<std::pair<int, int>> images; // size, bits per pixel
        for (unsigned i = 0; i < count; ++i) {
            const char* entry = group.data() + 6 + 14 * i;
            const int width = static_cast<unsigned char>(entry[0]);
            const int bits = static_cast<unsigned char>(entry[6]) | static_cast<unsigned char>(entry[7]) << 8;
            images.emplace_back(width == 0 ? 256 : width, bits); // 256 is written as 0
        }
        std::sort(images.begin(), images.end());
        EXPECT_EQ(images, (std::vector<std::pair<int, int>>{{16, 4}, {16, 8}, {16, 32}, {24, 4}, {24, 8}, {24, 32},
                                                             {32, 4}, {32, 8}, {32, 32}, {48, 32}, {256, 32}}));

        EXPECT_EQ(resources.Names(MAKEINTRESOURCEW(24) /* RT_MANIFEST */), std::vector<std::string>{"#1"});
        EXPECT_NE(resources.Bytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)).find("level=\"asInvoker\""),
                  std::string::npos);

        EXPECT_EQ(resources.VersionString(L"OriginalFilename"), program.fileName);
        EXPECT_EQ(resources.VersionString(L"ProductName"), "Quarnel");
        EXPECT_FALSE(resources.VersionString(L"FileDescription").empty());
        EXPECT_FALSE(resources.VersionString(L"FileVersion").empty());
        EXPECT_EQ(resources.VersionString(L"CompanyName"), "Quarnel developers");
        EXPECT_EQ(resources.VersionString(L"LegalCopyright"), copyright + ". MIT licence.");
    }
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
