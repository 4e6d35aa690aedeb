// The console on POSIX terminals: ANSI colours and the locale's charset.
#include "console.h"
#include "console_platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char colourSequence[] = "\033[97;42m";  // bright white on green
const char resetSequence[] = "\033[0m";

// Set and cleared by signal handlers, which may run on any of the program's
// threads at once: each is taken by one exchange, so that only one of them
// writes its colours.
std::atomic<int> consoleColoured{0};
std::atomic<int> colouredWhenStopped{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler's atomics take no lock");

void writeAll(const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, size);
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void restoreConsoleAndExit(int signalNumber)
{
    restoreConsole();
    _exit(128 + signalNumber);
}

// For a quit (Ctrl+\), an abort or a crash: the terminal first, then the
// signal's own end (128 + the signal, a core dump where the system keeps
// one). The handler is reset on entry and the signal not blocked, so
// raising it ends the program here.
void restoreConsoleAndRaise(int signalNumber)
{
    restoreConsole();
    raise(signalNumber);
}

// Continued after a stop: the program's colours again.
void colourAgain(int)
{
    if (!colouredWhenStopped.exchange(0))
        return;
    const int savedErrno = errno;
    writeAll(colourSequence, sizeof colourSequence - 1);
    consoleColoured = 1;
    errno = savedErrno;
}

// Ctrl+Z: the terminal's own colours while the program is stopped. The stop
// itself is the signal's default, raised here once the handler is reset;
// the program goes on after the raise when it is continued.
void restoreConsoleAndStop(int signalNumber)
{
    const int savedErrno = errno;
    colouredWhenStopped = consoleColoured.load();
    restoreConsole();
    std::signal(signalNumber, SIG_DFL);
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, signalNumber);
    sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
    raise(signalNumber);
    std::signal(signalNumber, restoreConsoleAndStop);
    errno = savedErrno;
    colourAgain(SIGCONT);  // where the stop was discarded, as in an orphaned group
}

// The console's character set, from the user's locale.
const std::string& consoleCharset()
{
    static const std::string charset = [] {
        setlocale(LC_CTYPE, "");
        return std::string(nl_langinfo(CODESET));
    }();
    return charset;
}

// The text in the console's charset, or unchanged where that charset is
// UTF-8 or cannot hold it.
std::string inConsoleCharset(const std::string& utf8Text)
{
    const std::string& charset = consoleCharset();
    if (charset == "UTF-8")
        return utf8Text;
    iconv_t converter = iconv_open(charset.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return utf8Text;
    std::string input = utf8Text;
    std::string output(4 * input.size() + 16, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = output.size();
    const bool converted =
        iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!converted)
        return utf8Text;
    output.resize(output.size() - outLeft);
    return output;
}

}  // namespace

void colourConsole()
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signalNumber, restoreConsoleAndExit);
    struct sigaction crash {};
    crash.sa_handler = restoreConsoleAndRaise;
    crash.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&crash.sa_mask);
    for (int signalNumber : {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigaction(signalNumber, &crash, nullptr);
    if (!isatty(STDOUT_FILENO))
        return;
    std::signal(SIGTSTP, restoreConsoleAndStop);
    std::signal(SIGCONT, colourAgain);
    std::fflush(stdout);
    writeAll(colourSequence, sizeof colourSequence - 1);
    consoleColoured = 1;
    std::atexit(restoreConsole);
}

void restoreConsole()
{
    if (!consoleColoured.exchange(0))
        return;
    writeAll(resetSequence, sizeof resetSequence - 1);
}

void writeToOutput(const std::string& utf8Text)
{
    const std::string text = inConsoleCharset(utf8Text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void writeToError(const std::string& utf8Line)
{
    std::fwrite(utf8Line.data(), 1, utf8Line.size(), stderr);
    std::fflush(stderr);
}

bool outputAndErrorShareConsole()
{
    struct stat output {};
    struct stat error {};
    return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) && fstat(STDOUT_FILENO, &output) == 0 &&
           fstat(STDERR_FILENO, &error) == 0 && output.st_rdev == error.st_rdev;
}
