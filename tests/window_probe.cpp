// Tells what Windows knows of edgescope's windows, for the tests under wine:
// for each top-level window its title, and for each static control in it
// its text (a slider's label, or another, such as a readout line), both as
// UTF-8, with their screen rectangles.
//
//   window_probe.exe    one line each: "window|label|static <tab> text <tab> left,top,right,bottom"
//
// A line feed or tab in a text is written as \n or \t.
#include <windows.h>

#include <string>

namespace {

std::string escapedUtf8(std::wstring text)
{
    for (std::size_t at = 0; (at = text.find_first_of(L"\n\t", at)) != std::wstring::npos;
         at += 2)
        text.replace(at, 1, text[at] == L'\n' ? L"\\n" : L"\\t");
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr,
                                           nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

void writeLine(const char* kind, HWND window)
{
    wchar_t text[512] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                        5000, nullptr);
    RECT rect{};
    GetWindowRect(window, &rect);
    const std::string line = std::string(kind) + "\t" + escapedUtf8(text) + "\t" +
                             std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                             std::to_string(rect.right) + "," + std::to_string(rect.bottom) +
                             "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
}

bool hasClass(HWND window, const wchar_t* name)
{
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    return lstrcmpiW(className, name) == 0;
}

BOOL CALLBACK writeStatic(HWND child, LPARAM)
{
    if (hasClass(child, L"Static"))
        writeLine(hasClass(GetParent(child), L"ToolbarWindow32") ? "label" : "static", child);
    return TRUE;
}

BOOL CALLBACK writeWindow(HWND window, LPARAM)
{
    if (!IsWindowVisible(window))
        return TRUE;
    writeLine("window", window);
    EnumChildWindows(window, writeStatic, 0);
    return TRUE;
}

}  // namespace

int main()
{
    EnumWindows(writeWindow, 0);
    return 0;
}
