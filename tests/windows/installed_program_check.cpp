// Runs the installed program once the way a user would: "Open with Quarnel" on a Symbian
// executable, then "Compress". The command is the one the installer registered for .exe files;
// the image must come out deflated and the program must close cleanly.
//   installed_program_check IMAGE-PATH
// Prints what went wrong and exits with 1, or exits with 0.
#include "support/files.h"
#include "support/image_fixture.h"
#include "support/win32.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace win32 = quarnel::test::win32;
using namespace std::chrono_literals;

int Fail(const std::string& why)
{
    std::cerr << "installed_program_check: " << why << '\n';
    return 1;
}

std::optional<std::wstring> RegisteredCommand()
{
    const wchar_t* key = L"Software\\Classes\\SystemFileAssociations\\.exe\\shell\\Quarnel\\command";
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return Fail("usage: installed_program_check IMAGE-PATH");
    const std::wstring image = argv[1];
    quarnel::test::writeBytes(image, quarnel::test::Fixture().bytes());

    std::optional<std::wstring> command = RegisteredCommand();
    if (!command)
        return Fail("no \"Open with Quarnel\" command is registered for .exe files");
    const std::size_t at = command->find(L"%1");
    if (at == std::wstring::npos)
        return Fail("the registered command does not name the file (%1): " + win32::utf8(*command));
    command->replace(at, 2, image);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command->data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return Fail("the registered command does not start: " + win32::utf8(*command));
    const win32::Handle process(started.hProcess);
    CloseHandle(started.hThread);
    const DWORD pid = started.dwProcessId;
    const auto stop = [&](const std::string& why) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 10000);
        return Fail(why);
    };

    const HWND main = win32::findWindow(pid, L"Quarnelv3 by Tovendi", nullptr, 60s);
    if (!main)
        return stop("the main window did not appear");
    if (!win32::findWindow(pid, image, main, 20s))
        return stop("the path field does not show the file");
    const HWND compress = win32::findWindow(pid, L"Compress", main, 10s);
    if (!compress)
        return stop("there is no \"Compress\" button");
    PostMessageW(GetParent(compress), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(compress), BN_CLICKED),
                 reinterpret_cast<LPARAM>(compress));
    if (!win32::findWindow(pid, L"Info", nullptr, 120s))
        return stop(win32::findWindow(pid, L"Error", nullptr, 1s) ? "the run failed (an \"Error\" box)"
                                                                : "no \"Info\" box after the run");
    // Deflate's UID in the compression field (offset 0x1C) of the rewritten header.
    const std::vector<std::uint8_t> after = quarnel::test::readBytes(image);
    if (after.size() < 0x20 || std::vector<std::uint8_t>(after.begin() + 0x1C, after.begin() + 0x20) !=
                                   std::vector<std::uint8_t>{0xFC, 0x7A, 0x1F, 0x10})
        return stop("the file is not deflated");

    // A close while a box is open ends the box and the program.
    PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0)
        return stop("the program did not close");
    DWORD status = 1;
    GetExitCodeProcess(process.get(), &status);
    if (status != 0)
        return Fail("the program ended with status " + std::to_string(status));
    return 0;
}
