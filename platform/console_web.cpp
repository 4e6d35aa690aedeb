// The console on the web: the page's console panel (page/page.js).
#include "console.h"
#include "console_platform.h"

#include <emscripten.h>

namespace {

// UTF8ToString stops at the first NUL, so text after an embedded one would not be shown.
EM_JS(void, pageWrite, (const char* text, int toError), {
    Module.page.write(UTF8ToString(text), toError !== 0);
});
EM_JS(void, pageColourConsole, (int coloured), { Module.page.colourConsole(coloured !== 0); });

}  // namespace

void colourConsole()
{
    pageColourConsole(1);
}

void restoreConsole()
{
    pageColourConsole(0);
}

void writeToOutput(const std::string& utf8Text)
{
    pageWrite(utf8Text.c_str(), 0);
}

void writeToError(const std::string& utf8Line)
{
    pageWrite(utf8Line.c_str(), 1);
}

bool outputAndErrorShareConsole()
{
    // Both writers go through pageWrite, so writeFaultLine starts with a line feed whenever the
    // last output ended mid-line.
    return true;
}
