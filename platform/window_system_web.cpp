// The window system over the page (page/page.js): each window is a canvas
// with its caption above it and its slider below, in the page's grid of two
// columns, or of one on a narrow portrait screen. The page gives each window
// the same room, which follows the browser's window; a canvas is what
// planWindows plans for the picture in that room, at least a readable
// size. The page queues the canvases', sliders' and keyboard's events, and
// a change of the room; the key wait sleeps until one comes and hands them
// over in order.
#include "display/window_layer.h"

#include "window_system.h"

#include <emscripten.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace {

// The page's side, in page.js; a window is its index there. An address
// reaches JavaScript as a signed number, negative above 2 GiB, so each is
// made unsigned there (`>>> 0`).
EM_JS(int, pageOpenWindow, (const char* title), {
    return Module.page.openWindow(UTF8ToString(title));
});
EM_JS(void, pageShowImage, (int window, const unsigned char* rgba, int width, int height,
                            int x, int y, int partWidth, int partHeight), {
    Module.page.showImage(window, new Uint8Array(wasmMemory.buffer, rgba >>> 0, partWidth * partHeight * 4),
                          width, height, x, y, partWidth, partHeight);
});
EM_JS(void, pageSetCaption, (int window, const char* caption), {
    Module.page.setCaption(window, UTF8ToString(caption));
});
EM_JS(void, pageCreateSlider, (int window, const char* label, int maximum, int level,
                               const char* meanings), {
    Module.page.createSlider(window, UTF8ToString(label), maximum, level,
                             UTF8ToString(meanings).split('\n'));
});
EM_JS(void, pageAttachMouse, (int window), { Module.page.attachMouse(window); });
EM_JS(int, pageRoomWidth, (), { return Module.page.windowRoom()[0]; });
EM_JS(int, pageRoomHeight, (), { return Module.page.windowRoom()[1]; });
EM_JS(int, pageTakeEvent, (int* record), {
    const event = Module.page.takeEvent();
    if (!event)
        return 0;
    new Int32Array(wasmMemory.buffer, record >>> 0, event.length).set(event);
    return 1;
});
EM_ASYNC_JS(void, pageWaitForEvent, (), { await Module.page.nextEvent(); });

// The kinds of the page's events, first in an event's record, and the
// window library's codes in a mouse event's: the page takes them by name
// from this table (pageTakeEventCodes) before it hands over an event.
enum PageEvent { mouseEvent = 1, leaveEvent = 2, sliderEvent = 3, keyEvent = 4, roomEvent = 5 };
EM_JS(void, pageTakeEventCodes, (int mouse, int leave, int slider, int key, int room, int move,
                                 int press, int release, int doubleClick, int wheel,
                                 int leftButton), {
    Module.page.eventCodes = {mouse, leave, slider, key, room, move, press, release, doubleClick,
                              wheel, leftButton};
});

void giveEventCodes()
{
    static bool given = false;
    if (!given)
        pageTakeEventCodes(mouseEvent, leaveEvent, sliderEvent, keyEvent, roomEvent,
                           cv::EVENT_MOUSEMOVE,
                           cv::EVENT_LBUTTONDOWN, cv::EVENT_LBUTTONUP, cv::EVENT_LBUTTONDBLCLK,
                           cv::EVENT_MOUSEWHEEL, cv::EVENT_FLAG_LBUTTON);
    given = true;
}

// The caption's and the slider's rows beside each picture.
const cv::Size roomBesideCanvas(0, 66);  // page.css: figcaption and .slider

// The least width and height of a canvas, where the room allows: a tiny
// picture is shown larger, in blocks, as a desktop window shows it.
const int leastCanvasSide = 160;

struct Slider {
    int* level;
    cv::TrackbarCallback onMove;
    void* userData;
};

struct Mouse {
    cv::MouseCallback onMouse;
    void (*onLeave)();
    void* userData;
};

struct PageWindow {
    int index;
    cv::Size size;       // of the canvas, once it shows an image
    cv::Mat rgba;        // the part to paint, as the canvas takes it
    cv::Rect part;       // where it goes
    Slider slider{};
    Mouse mouse{};
};

std::map<std::string, PageWindow> windows;
std::vector<PageWindow*> windowsByIndex;
std::deque<int> typedKeys;

PageWindow* windowWithTitle(const std::string& title)
{
    const auto window = windows.find(title);
    return window == windows.end() ? nullptr : &window->second;
}

PageWindow* windowWithIndex(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < windowsByIndex.size()
               ? windowsByIndex[static_cast<std::size_t>(index)]
               : nullptr;
}

// Hands one queued event to what waits for it.
void dispatch(const int (&record)[6])
{
    PageWindow* window = windowWithIndex(record[1]);
    switch (record[0]) {
    case mouseEvent:
        if (window && window->mouse.onMouse)
            window->mouse.onMouse(record[2], record[3], record[4], record[5],
                                  window->mouse.userData);
        break;
    case leaveEvent:
        if (window && window->mouse.onLeave)
            window->mouse.onLeave();
        break;
    case sliderEvent:
        if (window && window->slider.level) {
            *window->slider.level = record[2];
            window->slider.onMove(record[2], window->slider.userData);
        }
        break;
    case keyEvent:
        typedKeys.push_back(record[2]);
        break;
    case roomEvent:  // the settle that follows fits the windows to it
        break;
    default:
        break;
    }
}

// The room that the page gives each window's canvas, in CSS pixels: the
// window's, less its caption and slider.
cv::Size windowRoom()
{
    return {pageRoomWidth(), std::max(0, pageRoomHeight() - roomBesideCanvas.height)};
}

// The room at the last wait, and the canvases' size that it plans.
cv::Size roomAtLastWait;
cv::Size plannedCanvas;

}  // namespace

std::string windowHandle(const std::string& title)
{
    return title;
}

// A 2x2 grid of windows, each with the page's room for one.
cv::Size workAreaSize()
{
    return (windowRoom() + roomBesideCanvas) * 2;
}

cv::Size roomBesidePicture()
{
    return roomBesideCanvas;
}

cv::Size leastPictureArea()
{
    const cv::Size room = windowRoom();
    return {std::min(room.width, leastCanvasSide), std::min(room.height, leastCanvasSide)};
}

void makeWindow(const std::string& title)
{
    giveEventCodes();
    PageWindow& window = windows[title];
    window.index = pageOpenWindow(title.c_str());
    windowsByIndex.resize(std::max(windowsByIndex.size(),
                                   static_cast<std::size_t>(window.index) + 1));
    windowsByIndex[static_cast<std::size_t>(window.index)] = &window;
}

void showWithLibrary(const std::string& title, const cv::Mat& image)
{
    // The page is the library here: the canvas takes the image's size.
    PageWindow& window = *windowWithTitle(title);
    window.size = image.size();
    window.part = cv::Rect(cv::Point(), image.size());
    cv::cvtColor(image, window.rgba,
                 image.channels() == 1 ? cv::COLOR_GRAY2RGBA : cv::COLOR_BGR2RGBA);
    invalidate(title, window.part);
}

bool makeSurface(const std::string&, cv::Size)
{
    return true;  // the canvas keeps what it was given
}

void dropSurface(const std::string&)
{
}

void copyToSurface(const std::string& title, const cv::Mat& image, cv::Rect part)
{
    PageWindow& window = *windowWithTitle(title);
    window.part = part;
    cv::cvtColor(image(part), window.rgba, cv::COLOR_BGR2RGBA);
}

void invalidate(const std::string& title, cv::Rect part)
{
    const PageWindow& window = *windowWithTitle(title);
    if (part != window.part || window.rgba.empty())
        return;
    pageShowImage(window.index, window.rgba.data, window.size.width, window.size.height,
                  part.x, part.y, part.width, part.height);
}

cv::Size pictureAreaSize(const std::string& title)
{
    const PageWindow* window = windowWithTitle(title);
    return !window || window->size.empty() ? cv::Size() : plannedCanvas;
}

void setCaption(const std::string& title, const std::string& caption)
{
    if (const PageWindow* window = windowWithTitle(title))
        pageSetCaption(window->index, caption.c_str());
}

void setReadoutLine(const std::string&, const std::string&)
{
    // The page's caption carries the readout, on a line of its own below
    // the title.
}

void createSlider(const std::string& label, const std::string& title, int* level, int maximum,
                  LevelMeaning meaning, cv::TrackbarCallback onMove, void* userData)
{
    PageWindow& window = *windowWithTitle(title);
    window.slider = {level, onMove, userData};
    // The page shows each level's meaning beside the slider as it moves.
    std::string meanings;
    for (int position = 0; position <= maximum; ++position)
        meanings += (position ? "\n" : "") + meaning(position);
    pageCreateSlider(window.index, label.c_str(), maximum, *level, meanings.c_str());
}

void attachMouse(const std::string& title, cv::MouseCallback onMouse, void (*onLeave)(),
                 void* userData)
{
    if (PageWindow* window = windowWithTitle(title)) {
        window->mouse = {onMouse, onLeave, userData};
        pageAttachMouse(window->index);
    }
}

// The page's grid holds the windows in the order they opened.
std::optional<cv::Point> workAreaOrigin()
{
    return std::nullopt;
}

std::optional<cv::Rect> windowFrame(const std::string&)
{
    return std::nullopt;
}

void placeFrame(const std::string&, cv::Point)
{
}

bool awaitWindowSystem()
{
    return false;
}

bool anyWindowShown()
{
    return true;  // a canvas of the page cannot be closed
}

int waitForInput(int)
{
    // A room other than at the last wait (at the first, or once the
    // browser's window has changed): the windows are planned anew for it,
    // and the settle that follows fits them to it before the wait sleeps.
    const cv::Size room = windowRoom();
    if (room != roomAtLastWait) {
        roomAtLastWait = room;
        plannedCanvas = planWindows(plannedPictureSize());
        return -1;
    }
    int record[6] = {};
    if (typedKeys.empty() && !pageTakeEvent(record)) {
        pageWaitForEvent();  // the page goes on meanwhile
        pageTakeEvent(record);
    }
    while (record[0] != 0) {
        dispatch(record);
        record[0] = 0;
        pageTakeEvent(record);
    }
    if (typedKeys.empty())
        return -1;
    const int key = typedKeys.front();
    typedKeys.pop_front();
    return key;
}

std::string chooseDisplay()
{
    return {};  // the page is the display
}
