#include "translator/private_folder.h"

#include "petran/wide_text.h"

#include <wx/stream.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <random>
#include <vector>

namespace {

// A cleanup run by another program may catch a new folder before its lock is taken; then that
// folder is the cleanup's to remove, and another one is made.
constexpr int kCreateAttempts = 5;

// Paths are UTF-8 in this unit's interface; the system takes UTF-16. A name that is not valid
// UTF-8 names nothing.
std::wstring Wide(const std::string& utf8)
{
    return petran::wideFromUtf8(utf8).value_or(std::wstring());
}

std::string Utf8(std::wstring_view wide)
{
    return petran::utf8FromWide(wide, petran::InvalidText::Replace).value_or(std::string());
}

std::wstring Child(const std::wstring& folder, const char* name)
{
    return folder + L'\\' + Wide(name);
}

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    ~Handle()
    {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    HANDLE Release()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    void Reset(HANDLE handle)
    {
        if (IsOpen())
            CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

// The user this process runs as, looked up once; empty when the token can't be read.
const std::vector<unsigned char>& UserToken()
{
    static const std::vector<unsigned char> user = [] {
        std::vector<unsigned char> buffer;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return buffer;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buffer.resize(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
            buffer.clear();
        CloseHandle(token);
        return buffer;
    }();
    return user;
}

PSID UserSid()
{
    const std::vector<unsigned char>& user = UserToken();
    return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

// Owned by the user, with a protected list (nothing inherited from the folder above) that grants
// the user everything and nobody else anything; the files made inside inherit the same entry.
// Null, with the last error set, when it can't be made.
PSECURITY_DESCRIPTOR NewOwnerOnlyDescriptor()
{
    const PSID user = UserSid();
    LPWSTR sid = nullptr;
    if (user == nullptr || !ConvertSidToStringSidW(user, &sid))
        return nullptr;
    const std::wstring text = std::wstring(L"O:") + sid + L"D:P(A;OICI;FA;;;" + sid + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

bool OwnedByUser(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const bool mine = owner != nullptr && UserSid() != nullptr && EqualSid(owner, UserSid());
    LocalFree(descriptor);
    return mine;
}

// Deletes the file or (empty) folder open as `handle` once the last handle to it is closed. The
// name is not looked up again, so what goes is exactly what was opened.
bool DeleteWhenClosed(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

enum class LockResult { Taken, InUse, Failed };

// Opens (making it when missing) the lock file in `folder` without letting anyone else write or
// delete it while it is open, the link itself if it is one. The owner lets others read it (`share`);
// a cleanup shares nothing, so it gets the file only when no owner has it open.
LockResult TakeLock(const std::wstring& folder, DWORD share, Handle& lock)
{
    const std::wstring file = Child(folder, kLockFileName);
    Handle opened(CreateFileW(file.c_str(), GENERIC_READ | DELETE, share, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.IsOpen()) {
        const DWORD error = GetLastError();
        SetLastError(error);
        return error == ERROR_SHARING_VIOLATION ? LockResult::InUse : LockResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(opened.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return LockResult::Failed;
    }
    lock.Reset(opened.Release());
    return LockResult::Taken;
}

// Clears the stale private folder `name` of `parent`, if it is one.
void RemoveIfStale(const std::wstring& parent, const std::wstring& name)
{
    const std::wstring path = parent + L'\\' + name;
    // Held open while it is looked at and cleared, the folder itself and not what a link points
    // at, and nobody can rename or delete it meanwhile.
    Handle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.IsOpen())
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.Get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !OwnedByUser(folder.Get()))
        return;
    // A folder without a lock file (its owner ended before making it) gets one here: nobody
    // holds it, so it is free to take.
    Handle lock;
    if (TakeLock(path, 0, lock) != LockResult::Taken)
        return;
    DeleteFileW(Child(path, kTranslatorFileName).c_str());
    DeleteWhenClosed(lock.Get());
    CloseHandle(lock.Release());
    // By name once let go: marked for deletion through the handle, a folder would refuse new
    // files until closed, and an owner making its lock file right now must get a clear answer.
    // Refused unless empty.
    folder.Reset(INVALID_HANDLE_VALUE);
    RemoveDirectoryW(path.c_str());
}

} // namespace

PrivateFolder::~PrivateFolder()
{
    Release();
}

bool PrivateFolder::Create(const std::string& parent)
{
    Release();
    m_path.clear();
    std::string stem = parent;
    if (!stem.empty() && stem.back() != '\\' && stem.back() != '/')
        stem += '\\';
    const PSECURITY_DESCRIPTOR descriptor = NewOwnerOnlyDescriptor();
    if (descriptor == nullptr)
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    std::random_device random;
    DWORD error = ERROR_RETRY;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::uint64_t bits = std::uint64_t{random()} << 32 | random();
        const std::string path = stem + PrivateFolderName(GetCurrentProcessId(), bits);
        const std::wstring folder = Wide(path);
        if (!CreateDirectoryW(folder.c_str(), &attributes)) {
            error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS)
                continue;
            break;
        }
        Handle lock;
        if (TakeLock(folder, FILE_SHARE_READ, lock) == LockResult::Taken) {
            m_path = path;
            m_lock = reinterpret_cast<std::intptr_t>(lock.Release());
            LocalFree(descriptor);
            return true;
        }
        // A cleanup got to the new folder first (it holds the lock file, is deleting it, or took
        // the folder away): it is the cleanup's to remove, and another name is tried.
        error = GetLastError();
        RemoveDirectoryW(folder.c_str());
    }
    LocalFree(descriptor);
    SetLastError(error);
    return false;
}

std::string PrivateFolder::WriteTranslator(wxInputStream& image)
{
    const std::string file = m_path + '\\' + kTranslatorFileName;
    // The folder's entry is inherited: only this user can run, read or change the file.
    Handle out(CreateFileW(Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.IsOpen())
        return file + ": " + LastErrorText();
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        image.Read(buffer.data(), buffer.size());
        const size_t got = image.LastRead();
        if (got == 0)
            break;
        DWORD put = 0;
        if (!WriteFile(out.Get(), buffer.data(), static_cast<DWORD>(got), &put, nullptr) || put != got)
            return file + ": " + LastErrorText();
    }
    if (!image.Eof())
        return file + ": the translator could not be read from the program";
    if (!CloseHandle(out.Release()))
        return file + ": the file could not be closed";
    return {};
}

void PrivateFolder::Remove()
{
    if (m_path.empty())
        return;
    const std::wstring folder = Wide(m_path);
    DeleteFileW(Child(folder, kTranslatorFileName).c_str());
    if (IsHeld())
        DeleteWhenClosed(reinterpret_cast<HANDLE>(m_lock));
    else
        DeleteFileW(Child(folder, kLockFileName).c_str());
    Release();
    RemoveDirectoryW(folder.c_str());
    m_path.clear();
}

void PrivateFolder::Release()
{
    if (m_lock != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_lock));
    m_lock = -1;
}

std::string LastErrorText()
{
    const DWORD error = GetLastError();
    LPWSTR text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message = length > 0 ? Utf8(std::wstring_view(text, length)) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back(); // the system's texts end with a line end
    SetLastError(error);
    return message;
}

void RemoveStalePrivateFolders(const std::string& parent)
{
    const std::wstring folder = Wide(parent);
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> candidates;
    do {
        if (PrivateFolderOwner(Utf8(entry.cFileName)) != 0)
            candidates.emplace_back(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    for (const std::wstring& name : candidates)
        RemoveIfStale(folder, name);
}
