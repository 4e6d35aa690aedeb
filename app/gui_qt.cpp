// The window layer on the window library's Qt 5 back end.
//
// The faults of that back end handled here:
// - a window whose name is not ASCII cannot take a slider, so windows are
//   named by an ASCII handle and shown with their real title;
// - a slider bound to a level cell logs a deprecation warning, so the log is
//   muted while it is attached;
// - key codes do not tell q from Shift+q, so the typed text of every key
//   press is recorded from the Qt application;
// - its key wait wakes every millisecond even when no window is left;
// - without a display Qt aborts the process, so the display is looked for
//   before the first window.
#include "gui.h"

#include "library_warnings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Records the text of the last key press that any window received.
class TypedTextRecorder : public QObject {
public:
    QString lastTypedText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            lastTypedText = static_cast<QKeyEvent*>(event)->text();
        return QObject::eventFilter(watched, event);
    }
};

TypedTextRecorder typedTextRecorder;

// The window library creates the Qt application with its first window.
void recordTypedText()
{
    static bool installed = false;
    if (installed || !QApplication::instance())
        return;
    QApplication::instance()->installEventFilter(&typedTextRecorder);
    installed = true;
}

}  // namespace

std::string windowHandle(const std::string& title)
{
    // Percent-encode every byte that is not a printable ASCII character
    // other than '%', so that distinct titles keep distinct handles.
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string handle;
    for (char character : title) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            handle += character;
        } else {
            handle += '%';
            handle += hexDigits[byte >> 4];
            handle += hexDigits[byte & 0x0F];
        }
    }
    return handle;
}

void openWindow(const std::string& title)
{
    const std::string handle = windowHandle(title);
    cv::namedWindow(handle, cv::WINDOW_AUTOSIZE);
    cv::setWindowTitle(handle, title);
    recordTypedText();
}

void showInWindow(const std::string& title, const cv::Mat& image)
{
    // The first show may create the window, named by its handle; giving it
    // its title again later costs Qt a string comparison.
    const std::string handle = windowHandle(title);
    cv::imshow(handle, image);
    cv::setWindowTitle(handle, title);
    recordTypedText();
}

void attachLevelTrackbar(const std::string& label, const std::string& title,
                         int* level, int maximum, cv::TrackbarCallback onChange)
{
    // The library warns that a bound level cell is deprecated; the cell is
    // what the views read, so the warning is not for the user.
    withoutLibraryWarnings([&] {
        cv::createTrackbar(label, windowHandle(title), level, maximum, onChange,
                           nullptr);
    });
}

bool isTypedKey(int keyCode, char key)
{
    return (keyCode & 0xFF) == static_cast<unsigned char>(key) &&
           typedTextRecorder.lastTypedText == QString(QChar(key));
}

int waitKeyWhileShown(int delay)
{
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            return cv::waitKey(delay);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return -1;
}

std::string missingDisplayReason()
{
    // Qt chooses the X11 platform unless QT_QPA_PLATFORM names another;
    // only that one needs a display server here.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no display: DISPLAY is not set, and the windows need an X display";
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable)
        return {};
    return std::string("no display: cannot connect to the X display \"") + display +
           "\" named by DISPLAY";
}
