/*
 * Converts UTF-8 text to UTF-16 and from there to a Windows code page, calling the system twice
 * each time: once for the length, once to fill a string of that size.
 */
#include "encoding_win32.h"

#include <windows.h>

namespace {

const UINT gbkCodePage = 936;

}  // namespace

std::wstring toUtf16(const std::string& utf8Text)
{
    // The system call fails on a size of zero, so empty text returns before it.
    if (utf8Text.empty())
        return {};
    const int size = static_cast<int>(utf8Text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), size, text.data(), length);
    return text;
}

namespace {

// The text in `codePage`, converted with `flags`; `*lost` tells whether
// the code page lacked any of its characters.
std::string inCodePage(const std::string& utf8Text, UINT codePage, DWORD flags, BOOL* lost)
{
    const std::wstring wide = toUtf16(utf8Text);
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, lost);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(), length, nullptr,
                        nullptr);
    return text;
}

}  // namespace

std::string toGbk(const std::string& utf8Text)
{
    return inCodePage(utf8Text, gbkCodePage, 0, nullptr);
}

std::string toProcessCodePage(const std::string& utf8Text)
{
    const UINT codePage = GetACP();
    // With CP_UTF8 the system rejects a non-null `lost`, so this case must return before
    // inCodePage.
    if (codePage == CP_UTF8)
        return utf8Text;
    BOOL lost = FALSE;
    // Without this flag a lookalike could replace a missing character and leave `lost` false.
    const std::string text = inCodePage(utf8Text, codePage, WC_NO_BEST_FIT_CHARS, &lost);
    return lost ? utf8Text : text;
}
