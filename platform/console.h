// The console: its colours and the encoding of the texts written to it.
#pragma once

#include <string>

// Sets bright white text on green when standard output is a terminal, and
// arranges for the terminal's own colours to come back on every way out:
// SIGINT, SIGTERM and SIGHUP then exit with 128 + the signal, and an abort
// (SIGABRT, as the libraries' fatal errors raise it) or a crash (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL) still ends the program by its signal.
void colourConsole();

// Gives the terminal its own colours back, if colourConsole changed them.
// Safe to call from a signal handler.
void restoreConsole();

// Writes UTF-8 text to standard output in the console's character set and
// flushes it, so that nothing which happens later can lose it.
void writeConsoleText(const std::string& utf8Text);

// Gives the terminal its own colours back and writes "edgescope: <reason>"
// to standard error, on a line of its own even where the console text ends
// mid-line on the same terminal. The line is one: line feeds and spaces that
// end `reason` are left out, and a line feed within it reads as a space.
void writeFaultLine(const std::string& reason);

// Writes the fault line for `reason` and ends the program at once with
// status 1, without the exit handlers of the libraries, which the fault may
// have left in any state.
[[noreturn]] void endWithFault(const std::string& reason);
