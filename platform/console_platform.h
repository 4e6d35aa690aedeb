// What each console layer (console_posix.cpp, console_win32.cpp) gives the
// parts that every platform shares (console.cpp).
#pragma once

#include <string>

// Writes UTF-8 text to standard output in the console's encoding, and
// flushes it.
void writeToOutput(const std::string& utf8Text);

// Writes a UTF-8 line to standard error in the console's encoding, and
// flushes it.
void writeToError(const std::string& utf8Line);

// Whether standard output and standard error show on one console.
bool outputAndErrorShareConsole();
