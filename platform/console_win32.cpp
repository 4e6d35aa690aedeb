// The console on Windows: bright white on green through the console API,
// as the "color 2F" command gives, and the texts in UTF-16 on a console or
// as GBK bytes where standard output is redirected.
#include "console.h"
#include "console_platform.h"
#include "encoding_win32.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

const WORD colourAttributes = BACKGROUND_GREEN | FOREGROUND_RED | FOREGROUND_GREEN |
                              FOREGROUND_BLUE | FOREGROUND_INTENSITY;

HANDLE colouredConsole = INVALID_HANDLE_VALUE;
WORD consoleOwnAttributes = 0;
volatile LONG consoleColoured = 0;

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Gives every cell of the console these attributes, and new text too, as
// the "color" command does.
void paintConsole(HANDLE console, WORD attributes)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info))
        return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD painted = 0;
    FillConsoleOutputAttribute(console, attributes, cells, COORD{0, 0}, &painted);
    SetConsoleTextAttribute(console, attributes);
}

// Ctrl+C, Ctrl+Break and closing the console: the colours come back, then
// the system ends the program as it always does.
BOOL WINAPI restoreBeforeBreak(DWORD)
{
    restoreConsole();
    return FALSE;
}

// A crash: one line, the colours back and status 1.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* crash)
{
    char reason[64];
    std::snprintf(reason, sizeof reason, "the program failed with exception 0x%08lX",
                  static_cast<unsigned long>(crash->ExceptionRecord->ExceptionCode));
    writeFaultLine(reason);
    ExitProcess(1);
}

// Writes UTF-8 text to a console as UTF-16, or to the stream as bytes.
void writeText(std::FILE* stream, DWORD standardHandle, const std::string& utf8Text,
               const std::string& bytes)
{
    const HANDLE handle = GetStdHandle(standardHandle);
    if (isConsole(handle)) {
        std::fflush(stream);
        const std::wstring text = toUtf16(utf8Text);
        DWORD written = 0;
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace

void colourConsole()
{
    SetUnhandledExceptionFilter(reportCrash);
    const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info))
        return;
    colouredConsole = console;
    consoleOwnAttributes = info.wAttributes;
    SetConsoleCtrlHandler(restoreBeforeBreak, TRUE);
    paintConsole(console, colourAttributes);
    consoleColoured = 1;
    std::atexit(restoreConsole);
}

void restoreConsole()
{
    if (InterlockedExchange(&consoleColoured, 0) == 0)
        return;
    paintConsole(colouredConsole, consoleOwnAttributes);
}

void writeToOutput(const std::string& utf8Text)
{
    writeText(stdout, STD_OUTPUT_HANDLE, utf8Text, toGbk(utf8Text));
}

void writeToError(const std::string& utf8Line)
{
    writeText(stderr, STD_ERROR_HANDLE, utf8Line, utf8Line);
}

bool outputAndErrorShareConsole()
{
    return isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) && isConsole(GetStdHandle(STD_ERROR_HANDLE));
}
