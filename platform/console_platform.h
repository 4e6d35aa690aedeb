// What each console (console_posix.cpp, console_win32.cpp, console_web.cpp)
// gives the parts that every platform shares (console.cpp).
#pragma once

#include <string>

// Writes UTF-8 text to standard output, in the console's character set
// (the locale's on POSIX, UTF-16 to a Windows console and GBK when
// redirected there, the page's panel as it is), and flushes it.
void writeToOutput(const std::string& utf8Text);

// Writes a UTF-8 line to standard error and flushes it: as UTF-16 to a
// Windows console, in the page's panel, and elsewhere as its UTF-8 bytes (a
// fault line is ASCII but for what a library said).
void writeToError(const std::string& utf8Line);

// Whether standard output and standard error show on one console.
bool outputAndErrorShareConsole();
