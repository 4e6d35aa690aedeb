// The parts of the console that are the same on every platform.
#include "console.h"

#include "console_platform.h"

#include <cstdlib>

namespace {

// Whether the last console text ended without a line feed.
bool consoleTextEndsMidLine = false;

}  // namespace

void writeConsoleText(const std::string& utf8Text)
{
    writeToOutput(utf8Text);
    if (!utf8Text.empty())
        consoleTextEndsMidLine = utf8Text.back() != '\n';
}

void writeFaultLine(const std::string& reason)
{
    restoreConsole();
    std::string oneLine = reason;
    while (!oneLine.empty() && (oneLine.back() == '\n' || oneLine.back() == ' '))
        oneLine.pop_back();
    for (char& c : oneLine)
        if (c == '\n')
            c = ' ';
    std::string line = "edgescope: " + oneLine + "\n";
    if (consoleTextEndsMidLine && outputAndErrorShareConsole())
        line.insert(0, "\n");
    writeToError(line);
}

void endWithFault(const std::string& reason)
{
    writeFaultLine(reason);
    std::_Exit(1);
}
