// The window system on the window library's Qt 5 back end.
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
//   event comes;
// - a closed window is shown again by the next image shown in it, so the
//   shared layer is told that the user closed it;
// - its windows keep the size of their image, so the layer sizes them to it
//   and the user may resize and maximise them; a resized window would
//   stretch its image, so the layer reports the size that it was given;
// - a click on a slider's value label, or Space once Tab has given the
//   label the keyboard, opens a modal dialog that stops the key wait, so
//   the label is made a plain text;
// - its default window has a toolbar and a status bar, and its windows
//   open wherever the window manager puts them, over one another (on X
//   they are placed through x11_frames.h);
// - its view zooms on the wheel and pans on drags, each window on its own,
//   so the mouse's events in a window are taken from the view;
// - it gives no move where the pointer comes back to the point it left,
//   nor to a window raised under the pointer, so entering counts as a move;
// - a window manager may cut a long caption in its middle, where the
//   pointer's value is, so each window gets a readout line below its
//   picture;
// - its windows carry no icon;
// - its windows take only whole images, copied and painted whole, so each
//   window paints its picture from a surface of its own.
#include "display/window_layer.h"

#include "window_system.h"
#include "x11_frames.h"

#include "workspace/library_warnings.h"

#include <opencv2/highgui/highgui_c.h>
#include <opencv2/imgproc.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QEnterEvent>
#include <QGraphicsView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QString>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <thread>

// The resources of the program's icon; outside any namespace, as Qt declares
// their initialiser where it is called.
static void loadIconResources()
{
    Q_INIT_RESOURCE(gui_qt);
}

namespace {

// Queues the character of every key press that any of the program's
// windows receives, however the library's waits are nested.
class TypedKeyRecorder : public QObject {
public:
    std::deque<int> typed;  // as waitKeyWhileShown gives them

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window system's window receives each press once; the widgets
        // it is then handed to would repeat it. A key that types nothing
        // (an arrow, Shift alone) is no character.
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (!text.isEmpty())
                typed.push_back(static_cast<int>(text.toUcs4().value(0)));
        }
        return QObject::eventFilter(watched, event);
    }
};

TypedKeyRecorder typedKeyRecorder;

// The library would keep each of its windows at its image's size. Before
// the window system first shows one, it is made one that the user may give
// any size that holds its slider and readout line, and maximise, so that
// the window manager frames it as such from the start.
class ResizableWindows : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("CvWindow")) {
            auto* window = static_cast<QWidget*>(watched);
            if (QLayout* layout = window->layout())
                layout->setSizeConstraint(QLayout::SetMinimumSize);
            window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        return QObject::eventFilter(watched, event);
    }
};

ResizableWindows resizableWindows;

// The titles of the windows that have had the size that their layout asks
// for, and of those that the window system or the user has then given
// another.
std::set<std::string> laidOutWindows;
std::set<std::string> resizedWindows;

// Tells the shared layer, under its title, of a window's closing by the
// user, and notes its resizing. Only a size that differs from the layout's
// counts, once the window has had the layout's: before, while the window is
// laid out for its first image, it passes through other sizes.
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
                noteWindowClosed(title);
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
        // Qt drops a move back to where the pointer last was, and a window
        // raised under a pointer that stayed gets none: entering is a move.
        if (event->type() == QEvent::Enter) {
            const QPoint at = static_cast<QEnterEvent*>(event)->pos();
            callback.onMouse(cv::EVENT_MOUSEMOVE, at.x(), at.y(),
                             (QApplication::mouseButtons() & Qt::LeftButton)
                                 ? cv::EVENT_FLAG_LBUTTON
                                 : 0,
                             callback.userData);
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

// Paints each window's picture from its surface, an image of its own.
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

// The room allowed for the window manager's frame with its title bar where
// it does not tell its own.
const cv::Size usualFrameRoom(16, 48);

// How long the window manager may take to frame the first window.
const auto framingTimeout = std::chrono::seconds(2);

// The least width that a slider keeps beside its label.
const int leastSliderWidth = 100;

// The readout line's text, as large as a title bar's, and its indent.
const int readoutPixelSize = 11;
const int readoutIndent = 4;

// The opened windows by their titles; their captions may read otherwise.
// The library deletes a window that the user closes, with its readout line.
std::map<std::string, QPointer<QWidget>> openedWindows;
std::map<std::string, QPointer<QLabel>> readoutLines;

// The library's Qt application, made once, its key presses queued from the
// start, with the program's icon on every window and the menu entry that a
// Wayland compositor finds the icon through.
void startApplication()
{
    static bool started = false;
    if (started)
        return;
    cvInitSystem(0, nullptr);
    QApplication::instance()->installEventFilter(&typedKeyRecorder);
    QApplication::instance()->installEventFilter(&resizableWindows);
    loadIconResources();
    QIcon icon;
    for (const QString& file : QDir(":/icons").entryList())
        icon.addFile(":/icons/" + file);
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName("org.edgescope.edgescope");
    started = true;
}

QWidget* windowWithTitle(const std::string& title)
{
    const auto opened = openedWindows.find(title);
    return opened == openedWindows.end() ? nullptr : opened->second.data();
}

// Where the window with this title paints its picture, if it is open.
QWidget* pictureViewport(const std::string& title)
{
    QWidget* window = windowWithTitle(title);
    const QGraphicsView* view = window ? window->findChild<QGraphicsView*>() : nullptr;
    return view ? view->viewport() : nullptr;
}

// Puts a readout line into the library's window, right below its picture.
QLabel* addReadoutLine(QWidget* window)
{
    auto* layout = qobject_cast<QBoxLayout*>(window->layout());
    QGraphicsView* view = window->findChild<QGraphicsView*>();
    if (!layout || !view || layout->indexOf(view) < 0)
        return nullptr;
    auto* line = new QLabel(window);
    QFont font = line->font();
    font.setPixelSize(readoutPixelSize);
    line->setFont(font);
    line->setTextFormat(Qt::PlainText);
    line->setIndent(readoutIndent);
    line->setFixedHeight(line->fontMetrics().height());
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // text never widens it
    layout->insertWidget(layout->indexOf(view) + 1, line);
    return line;
}

// The frames on X, in device pixels; none on other platforms.
X11Frames* x11Frames()
{
    if (QGuiApplication::platformName() != "xcb")
        return nullptr;
    static X11Frames frames;
    return frames.usable() ? &frames : nullptr;
}

// The X window of an open window that the window system shows.
std::optional<xcb_window_t> shownX11Window(const std::string& title)
{
    QWidget* window = windowWithTitle(title);
    if (!window || !window->windowHandle() || !window->windowHandle()->isExposed())
        return std::nullopt;
    return static_cast<xcb_window_t>(window->winId());
}

// The room that the window manager's frame takes beside the first of the
// open windows that it frames, in device pixels; none if it frames none in
// a moment.
std::optional<cv::Size> framedRoom(X11Frames& x)
{
    const auto deadline = std::chrono::steady_clock::now() + framingTimeout;
    do {
        for (const auto& opened : openedWindows)
            if (const std::optional<xcb_window_t> window = shownX11Window(opened.first))
                if (const std::optional<cv::Size> room = x.frameRoom(*window))
                    return room;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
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

cv::Size workAreaSize()
{
    startApplication();  // which knows the screen
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return {area.width(), area.height()};
}

cv::Size leastPictureArea()
{
    return {};  // the library scales a tiny picture up in the window it gets
}

cv::Size roomBesidePicture()
{
    cv::Size frame = usualFrameRoom;
    if (X11Frames* x = x11Frames(); x && x->tellsFrameExtents())
        if (const std::optional<cv::Size> told = framedRoom(*x)) {
            const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
            frame = cv::Size(static_cast<int>(std::ceil(told->width / ratio)),
                             static_cast<int>(std::ceil(told->height / ratio)));
        }
    // Inside the window: all that its layout holds below the picture, once
    // the widgets put in it are shown.
    QApplication::processEvents();
    int below = 0;
    for (const auto& [title, window] : openedWindows) {
        const QGraphicsView* view = window ? window->findChild<QGraphicsView*>() : nullptr;
        const QLayout* layout = window ? window->layout() : nullptr;
        if (!view || !layout)
            continue;
        int height = 0;
        for (int i = 0; i < layout->count(); ++i) {
            const QSize item = layout->itemAt(i)->sizeHint();
            if (layout->itemAt(i)->widget() != view && item.height() > 0)
                height += item.height() + std::max(0, layout->spacing());
        }
        below = std::max(below, height);
    }
    return frame + cv::Size(0, below);
}

void makeWindow(const std::string& title)
{
    startApplication();
    const std::string handle = windowHandle(title);
    cv::namedWindow(handle, cv::WINDOW_AUTOSIZE | cv::WINDOW_FREERATIO | cv::WINDOW_GUI_NORMAL);
    cv::setWindowTitle(handle, title);
    QPointer<QWidget>& window = openedWindows[title];
    const QString wanted = QString::fromStdString(title);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == wanted)
            window = widget;
    if (window) {
        windowSystemRecorder.titles[window] = title;
        window->installEventFilter(&windowSystemRecorder);
        readoutLines[title] = addReadoutLine(window);
    }
}

void showWithLibrary(const std::string& title, const cv::Mat& image)
{
    cv::imshow(windowHandle(title), image);
    // As large as the image, until it is given a size of its own.
    QWidget* window = windowWithTitle(title);
    if (window && !resizedWindows.count(title))
        window->resize(window->sizeHint());
}

bool makeSurface(const std::string& title, cv::Size size)
{
    QWidget* viewport = pictureViewport(title);
    if (!viewport)
        return false;
    QImage& kept = picturePainter.images[viewport];
    kept = QImage(size.width, size.height, QImage::Format_RGB888);
    if (kept.isNull()) {
        picturePainter.images.erase(viewport);
        return false;
    }
    viewport->installEventFilter(&picturePainter);
    return true;
}

void dropSurface(const std::string& title)
{
    picturePainter.images.erase(pictureViewport(title));
}

void copyToSurface(const std::string& title, const cv::Mat& image, cv::Rect part)
{
    QImage& into = picturePainter.images.at(pictureViewport(title));
    cv::Mat surfacePart(part.height, part.width, CV_8UC3,
                        into.bits() + part.y * into.bytesPerLine() + part.x * 3,
                        static_cast<std::size_t>(into.bytesPerLine()));
    cv::cvtColor(image(part), surfacePart, cv::COLOR_BGR2RGB);
}

void invalidate(const std::string& title, cv::Rect part)
{
    if (QWidget* viewport = pictureViewport(title))
        viewport->update(part.x, part.y, part.width, part.height);
}

cv::Size pictureAreaSize(const std::string& title)
{
    // Until the window system resizes it, a window is as large as its
    // image; its view may be laid out smaller for a moment.
    QWidget* window = resizedWindows.count(title) ? windowWithTitle(title) : nullptr;
    const QGraphicsView* view = window ? window->findChild<QGraphicsView*>() : nullptr;
    if (!view || !window->windowHandle() || !window->windowHandle()->isExposed())
        return {};
    return {view->viewport()->width(), view->viewport()->height()};
}

void setCaption(const std::string& title, const std::string& caption)
{
    if (QWidget* window = windowWithTitle(title))
        window->setWindowTitle(QString::fromStdString(caption));
}

void setReadoutLine(const std::string& title, const std::string& readout)
{
    const auto line = readoutLines.find(title);
    if (line != readoutLines.end() && line->second)
        line->second->setText(QString::fromStdString(readout));
}

void createSlider(const std::string& label, const std::string& title, int* level, int maximum,
                  LevelMeaning meaning, cv::TrackbarCallback onMove, void* userData)
{
    // The library warns that a bound level cell is deprecated; the cell is
    // what the views read, so the warning is not for the user.
    withoutLibraryWarnings([&] {
        cv::createTrackbar(label, windowHandle(title), level, maximum, onMove, userData);
    });
    QWidget* window = windowWithTitle(title);
    auto* slider = window ? window->findChild<QSlider*>() : nullptr;
    auto* labelButton = window ? window->findChild<QAbstractButton*>() : nullptr;
    if (!slider || !labelButton)
        return;
    // Qt shows a slider's label whole; the label, a flat button, opens a
    // dialog when pressed, so it gets neither clicks nor the keyboard.
    QObject::disconnect(labelButton, &QAbstractButton::clicked, nullptr, nullptr);
    labelButton->setFocusPolicy(Qt::NoFocus);
    // The library sets the label's text on each move, before the slots
    // connected after its own: the level's meaning goes after that text.
    // The label is as wide as its widest text, so that the slider keeps
    // its place, where a window of half the screen holds that and a
    // slider; otherwise it may be cut, as narrow as the library's text
    // alone, so that the meaning never widens the window.
    const auto withMeaning = [labelButton, meaning](int position) {
        QString text = labelButton->text();
        text.truncate(text.lastIndexOf(')') + 1);
        labelButton->setText(text + "  " + QString::fromStdString(meaning(position)));
    };
    const QString shown = labelButton->text();
    const int libraryWidth = labelButton->sizeHint().width();
    int widest = 0;
    for (int position = 0; position <= maximum; ++position) {
        labelButton->setText(shown + "  " + QString::fromStdString(meaning(position)));
        widest = std::max(widest, labelButton->sizeHint().width());
    }
    labelButton->setText(shown);
    const int room = QGuiApplication::primaryScreen()->availableGeometry().width() / 2 -
                     leastSliderWidth;
    labelButton->setMinimumWidth(room >= widest ? widest : libraryWidth);
    labelButton->setSizePolicy(QSizePolicy::Ignored, labelButton->sizePolicy().verticalPolicy());
    slider->setMinimumWidth(leastSliderWidth);
    if (auto* row = qobject_cast<QBoxLayout*>(slider->parentWidget()->layout()))
        row->setStretchFactor(slider, 1);  // the room beyond the label's is the slider's
    withMeaning(slider->value());
    QObject::connect(slider, &QSlider::valueChanged, labelButton, withMeaning);
}

void attachMouse(const std::string& title, cv::MouseCallback onMouse, void (*onLeave)(),
                 void* userData)
{
    QWidget* viewport = pictureViewport(title);
    if (!viewport)
        return;
    mouseForwarder.callbacks[viewport] = {onMouse, onLeave, userData};
    viewport->setMouseTracking(true);
    viewport->installEventFilter(&mouseForwarder);
}

// On X the frames are placed to the device pixel. Wayland lets no program
// place its windows.
std::optional<cv::Point> workAreaOrigin()
{
    X11Frames* x = x11Frames();
    if (!x)
        return std::nullopt;
    if (const std::optional<cv::Point> published = x->workAreaOrigin())
        return published;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen->availableGeometry().topLeft() * screen->devicePixelRatio();
    return cv::Point(origin.x(), origin.y());
}

std::optional<cv::Rect> windowFrame(const std::string& title)
{
    X11Frames* x = x11Frames();
    const std::optional<xcb_window_t> window = shownX11Window(title);
    if (!x || !window)
        return std::nullopt;
    const std::optional<X11Frames::Frame> frame = x->frame(*window);
    return frame ? std::optional<cv::Rect>(frame->outer) : std::nullopt;
}

void placeFrame(const std::string& title, cv::Point corner)
{
    X11Frames* x = x11Frames();
    const std::optional<xcb_window_t> window = shownX11Window(title);
    if (!x || !window)
        return;
    if (const std::optional<X11Frames::Frame> frame = x->frame(*window))
        x->moveFrame(*window, *frame, corner);
}

bool awaitWindowSystem()
{
    if (!x11Frames())
        return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

bool anyWindowShown()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* widget) { return widget->isVisible(); });
}

int waitForInput(int delay)
{
    if (typedKeyRecorder.typed.empty())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    cv::waitKey(delay);
    if (typedKeyRecorder.typed.empty())
        return -1;
    const int key = typedKeyRecorder.typed.front();
    typedKeyRecorder.typed.pop_front();
    return key;
}
