/*
 * Converts UTF-8 text to UTF-16 and from there to code page 936 or the process's own. Each
 * conversion calls Windows twice, first to measure, then to fill a string of that length.
 */
#include "encoding_win32.h"

#include <windows.h>

namespace {

const UINT gbkCodePage = 936;

}  // namespace

std::wstring toUtf16(const std::string& utf8Text)
{
    // Windows fails a conversion of length 0, so empty text returns early.
    if (utf8Text.empty())
        return {};
    const int size = static_cast<int>(utf8Text.size());
    // With the size passed explicitly, the length counts no terminating null: the two bytes of "é"
    // give 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), size, text.data(), length);
    return text;
}

std::string toGbk(const std::string& utf8Text)
{
    const std::wstring wide = toUtf16(utf8Text);
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(gbkCodePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(gbkCodePage, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::string toProcessCodePage(const std::string& utf8Text)
{
    const UINT codePage = GetACP();
    const std::wstring wide = toUtf16(utf8Text);
    if (codePage == CP_UTF8 || wide.empty())
        return utf8Text;
    const int size = static_cast<int>(wide.size());
    BOOL lost = FALSE;
    // Without the flag, a character the code page lacks could become a lookalike and leave `lost`
    // unset; with it, such text is returned whole as UTF-8.
    const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                           nullptr, 0, nullptr, &lost);
    if (lost || length <= 0)
        return utf8Text;
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, text.data(), length,
                        nullptr, nullptr);
    return text;
}
