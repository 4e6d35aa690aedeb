// The window layer on the window library's Qt 5 back end.
//
// The faults of that back end handled here:
// - a window whose name is not ASCII cannot take a slider, so windows are
//   named by an ASCII handle and shown with their real title;
// - a slider bound to a level cell logs a deprecation warning, so the log is
//   muted while it is attached;
// - key codes do not tell q from Shift+q, and its window creation runs a key
//   wait of its own that swallows a key typed then, so every key press is
//   queued with its typed text from the Qt application, and the program's
//   key wait takes keys from that queue;
// - its key wait wakes every millisecond, so the program's sleeps until an
//   event comes, and sleeps longer once no window is left;
// - a closed window is shown again by the next image shown in it, so the
//   layer remembers that the user closed it;
// - a window that the window manager resizes stretches its image, so the
//   layer reports the size that the window system gave;
// - a click on a slider's value label, or Space once Tab has given the
//   label the keyboard, opens a modal dialog that stops the key wait, so
//   the label is made a plain text;
// - without a display Qt aborts the process, so the display is looked for
//   before the first window;
// - in a Wayland session Qt prefers Wayland even where XWayland is there,
//   and Wayland lets no program place its windows, so X is chosen first;
// - its default window has a toolbar and a status bar, and its windows
//   open wherever the window manager puts them, over one another;
// - its view zooms on the wheel and pans on drags, each window on its own,
//   so the mouse's events in a window are taken from the view;
// - its windows carry no icon;
// - its windows take only whole images, copied and painted whole, so once
//   the library has sized a window to its image the layer paints the
//   picture from an image of its own, and a change in part of it copies and
//   paints only that part.
#include "gui.h"

#include "gui_desktop.h"
#include "gui_platform.h"

#include "window_grid.h"

#include <opencv2/highgui/highgui_c.h>
#include <opencv2/imgproc.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QString>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Queues every key press that any of the program's windows receives, with
// its typed text, however the library's waits are nested.
class TypedKeyRecorder : public QObject {
public:
    std::deque<std::pair<int, QString>> typed;  // key code, typed text

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window system's window receives each press once; the widgets
        // it is then handed to would repeat it.
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            typed.emplace_back(text.isEmpty() ? key->key() : text.at(0).unicode(), text);
        }
        return QObject::eventFilter(watched, event);
    }
};

TypedKeyRecorder typedKeyRecorder;
QString lastTypedText;  // of the key that the key wait gave last

// The titles of the windows that the user has closed, of those that have
// had the size that the library's layout asks for, and of those that the
// window system has then given another.
std::set<std::string> closedWindows;
std::set<std::string> laidOutWindows;
std::set<std::string> resizedWindows;

// Notes, under its title, a window's closing by the user and its resizing
// by the window system. Only a size from the window system that differs
// from the layout's counts, once the window has had the layout's: before,
// while the library lays the window out for its first image, the window
// passes through other sizes.
class WindowSystemRecorder : public QObject {
public:
    std::map<QObject*, std::string> titles;  // by the window's widget

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto found = titles.find(watched);
        if (found != titles.end()) {
            const std::string& title = found->second;
            if (event->type() == QEvent::Close) {
                closedWindows.insert(title);
            } else if (event->type() == QEvent::Resize) {
                const QSize size = static_cast<QResizeEvent*>(event)->size();
                if (size == static_cast<QWidget*>(watched)->sizeHint())
                    laidOutWindows.insert(title);
                else if (event->spontaneous() && laidOutWindows.count(title))
                    resizedWindows.insert(title);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

WindowSystemRecorder windowSystemRecorder;

// Hands the mouse's events in each window's picture to that window's
// callback, in the window library's terms, and keeps them from the view.
class MouseForwarder : public QObject {
public:
    struct Callbacks {
        cv::MouseCallback onMouse;
        void (*onLeave)();
        void* userData;
    };
    std::map<QObject*, Callbacks> callbacks;  // by the picture's widget

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto found = callbacks.find(watched);
        if (found == callbacks.end())
            return QObject::eventFilter(watched, event);
        const Callbacks& callback = found->second;
        if (event->type() == QEvent::Leave) {
            callback.onLeave();
            return QObject::eventFilter(watched, event);
        }
        if (event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint at = wheel->position().toPoint();
            callback.onMouse(cv::EVENT_MOUSEWHEEL, at.x(), at.y(),
                             wheel->angleDelta().y() * 65536, callback.userData);
            return true;
        }
        static const std::map<QEvent::Type, int> libraryEvents = {
            {QEvent::MouseButtonPress, cv::EVENT_LBUTTONDOWN},
            {QEvent::MouseMove, cv::EVENT_MOUSEMOVE},
            {QEvent::MouseButtonRelease, cv::EVENT_LBUTTONUP},
            {QEvent::MouseButtonDblClick, cv::EVENT_LBUTTONDBLCLK},
        };
        const auto libraryEvent = libraryEvents.find(event->type());
        if (libraryEvent == libraryEvents.end())
            return QObject::eventFilter(watched, event);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool left = mouse->button() == Qt::LeftButton;
        if (left || libraryEvent->second == cv::EVENT_MOUSEMOVE)
            callback.onMouse(libraryEvent->second, mouse->pos().x(), mouse->pos().y(),
                             (mouse->buttons() & Qt::LeftButton) ? cv::EVENT_FLAG_LBUTTON : 0,
                             callback.userData);
        return true;
    }
};

MouseForwarder mouseForwarder;

// Paints each window's picture from an image of its own, once the library
// has sized the window to it: the library's windows take only whole images,
// and a pointer's mark changes a few pixels.
class PicturePainter : public QObject {
public:
    std::map<QObject*, QImage> images;  // RGB, by the view's viewport

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto found = images.find(watched);
        if (event->type() != QEvent::Paint || found == images.end())
            return QObject::eventFilter(watched, event);
        QPainter painter(static_cast<QWidget*>(watched));
        const QRect area = static_cast<QPaintEvent*>(event)->rect();
        painter.fillRect(area, Qt::black);  // beyond the image, until it grows
        painter.drawImage(area.topLeft(), found->second, area);
        return true;
    }
};

PicturePainter picturePainter;

// Room allowed beside a picture when deciding whether 1:1 windows fit: the
// window manager's frame with its title bar, and the slider's strip.
const cv::Size roomBesidePicture(16, 48 + 40);

// How long the window manager may take to frame a new window.
const int framingTimeoutMs = 2000;

QRect screenWorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The opened windows by their titles; their captions may read otherwise.
// The library deletes a window that the user closes.
std::map<std::string, QPointer<QWidget>> openedWindows;

// The library's Qt application, made once, its key presses queued from the start.
void startApplication()
{
    static bool started = false;
    if (started)
        return;
    cvInitSystem(0, nullptr);
    QApplication::instance()->installEventFilter(&typedKeyRecorder);
    started = true;
}

QWidget* windowWithTitle(const std::string& title)
{
    const auto opened = openedWindows.find(title);
    return opened == openedWindows.end() ? nullptr : opened->second.data();
}

// Empty when the X display named by DISPLAY accepts a connection; otherwise why not.
std::string xDisplayFault()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "DISPLAY is not set";
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable)
        return {};
    return std::string("cannot connect to the X display \"") + display + "\" named by DISPLAY";
}

// Whether Qt can find a Wayland platform plugin.
bool haveWaylandPlugin()
{
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir platforms(path + "/platforms");
        if (!platforms.entryList({"libqwayland-*.so"}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// Empty when the Wayland display named by WAYLAND_DISPLAY accepts a
// connection and Qt has its Wayland plugin; otherwise why not.
std::string waylandDisplayFault()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display)
        return "WAYLAND_DISPLAY is not set";
    // A name is a socket in XDG_RUNTIME_DIR; a path is the socket itself.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const std::string socketPath =
        display[0] == '/' ? display : std::string(runtimeDir ? runtimeDir : "") + "/" + display;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool reachable = (display[0] == '/' || (runtimeDir && *runtimeDir)) &&
                     socketPath.size() < sizeof address.sun_path;
    if (reachable) {
        socketPath.copy(address.sun_path, socketPath.size());
        const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        reachable = socketFd >= 0 &&
                    connect(socketFd, reinterpret_cast<const sockaddr*>(&address),
                            sizeof address) == 0;
        if (socketFd >= 0)
            close(socketFd);
    }
    if (!reachable)
        return std::string("cannot connect to the Wayland display \"") + display +
               "\" named by WAYLAND_DISPLAY";
    if (!haveWaylandPlugin())
        return std::string("the Wayland display \"") + display +
               "\" needs Qt's Wayland platform plugin (Debian's qtwayland5)";
    return {};
}

// The windows' outer frames on X in device pixels, which Qt's geometry in
// scaled pixels only approximates: at a device pixel ratio of 1.5 or more
// its rounding leaves gaps or overlaps between neighbouring frames.
class NativeFrames {
public:
    struct Frame {
        cv::Rect outer;
        cv::Point inset;  // where the window itself starts in its frame
    };

    NativeFrames()
    {
        int screenNumber = 0;
        connection = xcb_connect(std::getenv("DISPLAY"), &screenNumber);
        if (xcb_connection_has_error(connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            root = screens.data->root;
    }
    ~NativeFrames() { xcb_disconnect(connection); }
    NativeFrames(const NativeFrames&) = delete;
    NativeFrames& operator=(const NativeFrames&) = delete;

    bool usable() const { return root != XCB_WINDOW_NONE; }

    // A top-level window with the frame that the window manager says it
    // drew around it.
    std::optional<Frame> frame(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        std::optional<Frame> frame;
        if (geometry && origin) {
            std::vector<std::uint32_t> extents =
                cardinals(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
            extents.resize(4);  // left, right, top, bottom; none without a frame
            const int left = static_cast<int>(extents[0]);
            const int top = static_cast<int>(extents[2]);
            frame = Frame{cv::Rect(origin->dst_x - left, origin->dst_y - top,
                                   geometry->width + left + static_cast<int>(extents[1]),
                                   geometry->height + top + static_cast<int>(extents[3])),
                          cv::Point(left, top)};
        }
        std::free(geometry);
        std::free(origin);
        return frame;
    }

    // The top left of the work area that the window manager publishes.
    std::optional<cv::Point> workAreaOrigin()
    {
        const std::vector<std::uint32_t> area =
            cardinals(root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 4);
        if (area.size() < 2)
            return std::nullopt;
        return cv::Point(static_cast<int>(area[0]), static_cast<int>(area[1]));
    }

    // Asks the window manager to put the window's outer frame at `corner`.
    // By ICCCM a position is the frame's under north-west gravity, the
    // default, and the window's own under static gravity.
    void moveFrame(xcb_window_t window, const Frame& frame, cv::Point corner)
    {
        const std::uint32_t winGravityFlag = 1U << 9;
        const std::vector<std::uint32_t> hints =
            cardinals(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
        const bool staticGravity = hints.size() == 18 && (hints[0] & winGravityFlag) &&
                                   hints[17] == XCB_GRAVITY_STATIC;
        const cv::Point position = staticGravity ? corner + frame.inset : corner;
        const std::uint32_t values[] = {static_cast<std::uint32_t>(position.x),
                                        static_cast<std::uint32_t>(position.y)};
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             values);
        xcb_flush(connection);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, std::uint32_t count)
    {
        std::vector<std::uint32_t> values;
        if (property == XCB_ATOM_NONE)
            return values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, count),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(first, first + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};

// Places the frames in the grid in device pixels, again until they stay
// there: Qt's own requests for these windows, still queued on its
// connection, can reach the window manager after these.
void tileNativeFrames(const std::array<QWidget*, 4>& windows)
{
    NativeFrames x;
    const std::optional<cv::Point> origin = x.usable() ? x.workAreaOrigin() : std::nullopt;
    if (!origin)
        return;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < framingTimeoutMs) {
        std::array<std::optional<NativeFrames::Frame>, 4> frames;
        std::array<cv::Size, 4> sizes;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            frames[i] = x.frame(static_cast<xcb_window_t>(windows[i]->winId()));
            if (!frames[i])
                return;
            sizes[i] = frames[i]->outer.size();
        }
        const std::array<cv::Point, 4> positions = gridPositions(*origin, sizes);
        bool placed = true;
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (frames[i]->outer.tl() != positions[i]) {
                x.moveFrame(static_cast<xcb_window_t>(windows[i]->winId()), *frames[i],
                            positions[i]);
                placed = false;
            }
        if (placed)
            return;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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

cv::Size planWindows(cv::Size pictureSize)
{
    startApplication();  // which knows the screen
    // The program's icon on every window, and the menu entry that a Wayland
    // compositor finds the icon through.
    Q_INIT_RESOURCE(gui_qt);
    QIcon icon;
    for (const QString& file : QDir(":/icons").entryList())
        icon.addFile(":/icons/" + file);
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName("org.edgescope.edgescope");
    const QRect area = screenWorkArea();
    return shownPictureSize(pictureSize, cv::Size(area.width(), area.height()),
                            roomBesidePicture);
}

void openWindow(const std::string& title)
{
    if (openedWindows.count(title))
        return;
    startApplication();
    const std::string handle = windowHandle(title);
    cv::namedWindow(handle, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    cv::setWindowTitle(handle, title);
    QPointer<QWidget>& window = openedWindows[title];
    const QString wanted = QString::fromStdString(title);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == wanted)
            window = widget;
    if (window) {
        windowSystemRecorder.titles[window] = title;
        window->installEventFilter(&windowSystemRecorder);
    }
}

bool windowClosed(const std::string& title)
{
    return closedWindows.count(title) != 0;
}

cv::Size windowImageSize(const std::string& title)
{
    // Until the window system resizes it, a window is as large as its
    // image; its view may be laid out smaller for a moment.
    QWidget* window = resizedWindows.count(title) ? windowWithTitle(title) : nullptr;
    const QGraphicsView* view = window ? window->findChild<QGraphicsView*>() : nullptr;
    if (!view || !window->windowHandle() || !window->windowHandle()->isExposed())
        return {};
    return {view->viewport()->width(), view->viewport()->height()};
}

namespace {

// Where the window with this title paints its picture, if it is open.
QWidget* pictureViewport(const std::string& title)
{
    QWidget* window = windowClosed(title) ? nullptr : windowWithTitle(title);
    const QGraphicsView* view = window ? window->findChild<QGraphicsView*>() : nullptr;
    return view ? view->viewport() : nullptr;
}

}  // namespace

void showWindowImage(const std::string& title, const cv::Mat& image)
{
    if (windowClosed(title))
        return;
    openWindow(title);
    QWidget* viewport = pictureViewport(title);
    if (!viewport || image.type() != CV_8UC3) {  // the library's to convert
        picturePainter.images.erase(viewport);
        cv::imshow(windowHandle(title), image);
        return;
    }
    QImage& kept = picturePainter.images[viewport];
    if (kept.width() != image.cols || kept.height() != image.rows) {
        cv::imshow(windowHandle(title), image);  // which sizes the window to it
        kept = QImage(image.cols, image.rows, QImage::Format_RGB888);
        if (kept.isNull()) {  // no image: the library paints what it was given
            picturePainter.images.erase(viewport);
            return;
        }
        viewport->installEventFilter(&picturePainter);
    }
    showWindowImagePart(title, image, cv::Rect(cv::Point(), image.size()));
}

void showWindowImagePart(const std::string& title, const cv::Mat& image, cv::Rect changed)
{
    QWidget* viewport = pictureViewport(title);
    const auto kept = picturePainter.images.find(viewport);
    if (kept == picturePainter.images.end() || kept->second.width() != image.cols ||
        kept->second.height() != image.rows || image.type() != CV_8UC3) {
        showWindowImage(title, image);
        return;
    }
    changed &= cv::Rect(cv::Point(), image.size());
    if (changed.empty())
        return;
    QImage& into = kept->second;
    cv::Mat part(changed.height, changed.width, CV_8UC3,
                 into.bits() + changed.y * into.bytesPerLine() + changed.x * 3,
                 static_cast<std::size_t>(into.bytesPerLine()));
    cv::cvtColor(image(changed), part, cv::COLOR_BGR2RGB);
    viewport->update(changed.x, changed.y, changed.width, changed.height);
}

void tileWindows(const std::array<std::string, 4>& titles)
{
    std::array<QWidget*, 4> windows{};
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (!(windows[i] = windowWithTitle(titles[i])))
            return;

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
    // On X the same grid again, to the device pixel.
    if (QGuiApplication::platformName() == "xcb")
        tileNativeFrames(windows);
}

void attachMouse(const std::string& title, cv::MouseCallback onMouse, void (*onLeave)(),
                 void* userData)
{
    QWidget* window = windowWithTitle(title);
    const QGraphicsView* view = window ? window->findChild<QGraphicsView*>() : nullptr;
    if (!view)
        return;
    mouseForwarder.callbacks[view->viewport()] = {onMouse, onLeave, userData};
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(&mouseForwarder);
}

void setWindowCaption(const std::string& title, const std::string& caption)
{
    if (QWidget* window = windowClosed(title) ? nullptr : windowWithTitle(title))
        window->setWindowTitle(QString::fromStdString(caption));
}

std::string libraryText(const std::string& utf8Text)
{
    return utf8Text;
}

// Qt shows a slider's label whole; the label, a flat button, opens a
// dialog when pressed, so it gets neither clicks nor the keyboard.
void keepSliderLabel(const std::string& title, const std::string&)
{
    QWidget* window = windowWithTitle(title);
    if (!window)
        return;
    for (QAbstractButton* label : window->findChildren<QAbstractButton*>()) {
        QObject::disconnect(label, &QAbstractButton::clicked, nullptr, nullptr);
        label->setFocusPolicy(Qt::NoFocus);
    }
}

bool isTypedKey(int keyCode, char key)
{
    return (keyCode & 0xFF) == static_cast<unsigned char>(key) &&
           lastTypedText == QString(QChar(key));
}

int waitKeyWhileShown(int delay)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::none_of(windows.begin(), windows.end(),
                     [](const QWidget* widget) { return widget->isVisible(); })) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return -1;
    }
    if (typedKeyRecorder.typed.empty())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    cv::waitKey(delay);
    settleInput();
    if (typedKeyRecorder.typed.empty())
        return -1;
    const auto [keyCode, text] = typedKeyRecorder.typed.front();
    typedKeyRecorder.typed.pop_front();
    lastTypedText = text;
    return keyCode;
}

std::string chooseDisplay()
{
    // A platform the user names is the user's choice.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) {
        if (std::strncmp(platform, "xcb", 3) != 0)
            return {};
        const std::string x = xDisplayFault();
        return x.empty() ? x : "no display: " + x;
    }
    // X first, XWayland included: there the windows can be placed in a grid,
    // while Wayland lets no program place its windows. Qt itself would pick
    // Wayland in a Wayland session.
    const std::string x = xDisplayFault();
    if (x.empty()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return {};
    }
    const std::string wayland = waylandDisplayFault();
    if (wayland.empty()) {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return {};
    }
    return "no display: " + x + ", and " + wayland +
           "; the windows need an X or a Wayland display";
}
