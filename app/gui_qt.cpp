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
//   before the first window;
// - its default window has a toolbar and a status bar, and its windows
//   open wherever the window manager puts them, over one another.
#include "gui.h"

#include "library_warnings.h"
#include "window_grid.h"

#include <opencv2/highgui/highgui_c.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLayout>
#include <QObject>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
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

// Room allowed beside a picture when deciding whether 1:1 windows fit: the
// window manager's frame with its title bar, and the slider's strip.
const cv::Size roomBesidePicture(16, 48 + 40);

// How long the window manager may take to frame a new window.
const int framingTimeoutMs = 2000;

// The size at which windows show their picture; invalid while they show it 1:1.
QSize scaledPictureSize;

std::set<std::string> openedHandles;

QRect screenWorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QWidget* windowWithTitle(const std::string& title)
{
    const QString wanted = QString::fromStdString(title);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == wanted)
            return widget;
    return nullptr;
}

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

void planWindows(cv::Size pictureSize)
{
    cvInitSystem(0, nullptr);  // the library's Qt application, which knows the screen
    const QRect area = screenWorkArea();
    const cv::Size shown =
        shownPictureSize(pictureSize, cv::Size(area.width(), area.height()), roomBesidePicture);
    if (shown != pictureSize)
        scaledPictureSize = QSize(shown.width, shown.height);
}

void openWindow(const std::string& title)
{
    const std::string handle = windowHandle(title);
    const int sizing =
        scaledPictureSize.isValid() ? cv::WINDOW_NORMAL | cv::WINDOW_KEEPRATIO
                                    : cv::WINDOW_AUTOSIZE;
    cv::namedWindow(handle, sizing | cv::WINDOW_GUI_NORMAL);
    cv::setWindowTitle(handle, title);
    openedHandles.insert(handle);
    recordTypedText();
}

void showInWindow(const std::string& title, const cv::Mat& image)
{
    const std::string handle = windowHandle(title);
    if (!openedHandles.count(handle))
        openWindow(title);
    cv::imshow(handle, image);
}

void tileWindows(const std::array<std::string, 4>& titles)
{
    std::array<QWidget*, 4> windows{};
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (!(windows[i] = windowWithTitle(titles[i])))
            return;

    if (scaledPictureSize.isValid())
        for (QWidget* window : windows) {
            // What the window holds beside its picture keeps its size.
            const QWidget* view = window->findChild<QGraphicsView*>();
            window->resize(window->layout()->sizeHint() - view->sizeHint() +
                           scaledPictureSize);
        }

    // A frame's size is known once the window manager has framed and mapped
    // the window.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < framingTimeoutMs &&
           !std::all_of(windows.begin(), windows.end(), [](const QWidget* window) {
               return window->windowHandle() && window->windowHandle()->isExposed();
           }))
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    std::array<cv::Size, 4> frames;
    for (std::size_t i = 0; i < windows.size(); ++i)
        frames[i] = cv::Size(windows[i]->frameGeometry().width(),
                             windows[i]->frameGeometry().height());
    const QRect area = screenWorkArea();
    const std::array<cv::Point, 4> positions =
        gridPositions(cv::Point(area.x(), area.y()), frames);
    for (std::size_t i = 0; i < windows.size(); ++i)
        windows[i]->move(positions[i].x, positions[i].y);  // moves the outer frame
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
