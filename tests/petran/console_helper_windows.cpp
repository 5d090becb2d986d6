// What the Windows tests need done from inside a console, which a test can't do from its own:
//   console_helper send PID ctrl-c|ctrl-break
//       sends the event to the console of process PID, as a user pressing the keys there would;
//   console_helper capture PROGRAM [ARG...]
//       runs PROGRAM in a new console and prints "status N" and what the console then shows, as
//       UTF-8. Exits with 5 when the console keeps no screen to read back (Wine without a display).
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include <windows.h>

#include "support/win32.h"

namespace {

namespace win32 = quarnel::test::win32;

BOOL WINAPI ignoreEvent(DWORD)
{
    return TRUE;
}

int fail(int status, const std::string& message)
{
    std::fprintf(stderr, "console_helper: %s (Windows error %lu)\n", message.c_str(), GetLastError());
    return status;
}

int send(DWORD process, const std::wstring& event)
{
    FreeConsole();
    if (!AttachConsole(process))
        return fail(3, "cannot attach to the console of process " + std::to_string(process));
    SetConsoleCtrlHandler(ignoreEvent, TRUE); // the helper itself stays
    if (!GenerateConsoleCtrlEvent(event == L"ctrl-break" ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0))
        return fail(4, "cannot send the event");
    return 0;
}

int capture(const std::string& program, const std::vector<std::string>& args)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    FreeConsole();
    if (!AllocConsole())
        return fail(3, "cannot make a console");
    ShowWindow(GetConsoleWindow(), SW_HIDE);
    // The program's output and errors go to the console, whatever this helper's own handles are.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const win32::Handle screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inherited, OPEN_EXISTING, 0, nullptr));
    const win32::Handle keyboard(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                             nullptr));
    std::wstring line = win32::commandLine(program, args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = keyboard.get();
    startup.hStdOutput = screen.get();
    startup.hStdError = screen.get();
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &created))
        return fail(4, "cannot start " + program);
    CloseHandle(created.hThread);
    const DWORD status = win32::waitForExit(created.hProcess);
    CloseHandle(created.hProcess);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen.get(), &info) || info.dwSize.Y == 0)
        return fail(5, "the console keeps no screen to read back");
    std::wstring text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring cells(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen.get(), cells.data(), static_cast<DWORD>(cells.size()), COORD{0, row}, &got);
        cells.resize(got);
        const bool wrapped = !cells.empty() && cells.back() != L' ';
        while (!cells.empty() && cells.back() == L' ')
            cells.pop_back();
        text += cells;
        if (!wrapped)
            text += L'\n';
    }
    const std::string shown = "status " + std::to_string(status) + "\n" + win32::utf8(text);
    DWORD written = 0;
    WriteFile(output, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == L"send")
        return send(static_cast<DWORD>(std::wcstoul(args[1].c_str(), nullptr, 10)), args[2]);
    if (args.size() >= 2 && args[0] == L"capture") {
        std::vector<std::string> rest;
        for (std::size_t i = 2; i < args.size(); ++i)
            rest.push_back(win32::utf8(args[i]));
        return capture(win32::utf8(args[1]), rest);
    }
    std::fputs("usage: console_helper send PID ctrl-c|ctrl-break | capture PROGRAM [ARG...]\n", stderr);
    return 2;
}
