// The program's UTF-8 texts in the encodings that Windows asks for.
#pragma once

#include <string>

// The text in UTF-16, for the console and the windows' Unicode API.
std::wstring toUtf16(const std::string& utf8Text);

// The text's GBK (code page 936) bytes, as a Chinese Windows reads the
// window library's ANSI strings and redirected console output.
std::string toGbk(const std::string& utf8Text);

// The text in the process's ANSI code page (GetACP), in which the window
// library's texts reach Windows: UTF-8 where the manifest makes it so
// (Windows 10 1903 and later), GBK on an older Chinese Windows. Where that
// code page cannot hold the text, its UTF-8 bytes, which keep distinct
// texts distinct.
std::string toProcessCodePage(const std::string& utf8Text);
