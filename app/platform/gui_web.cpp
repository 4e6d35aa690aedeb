// The window layer over the page (page/page.js): each window is a canvas
// with its caption above it and its slider below, in the page's 2x2 grid.
// The page queues the canvases', sliders' and keyboard's events; the key
// wait sleeps until one comes, hands them over in order and settles them.
#include "gui.h"

#include "gui_platform.h"
#include "window_grid.h"

#include <emscripten.h>
#include <opencv2/imgproc.hpp>

#include <deque>
#include <map>
#include <vector>

namespace {

// The page's side, in page.js; a window is its index there.
EM_JS(int, pageOpenWindow, (const char* title), {
    return Module.page.openWindow(UTF8ToString(title));
});
EM_JS(void, pageShowImage, (int window, const unsigned char* rgba, int width, int height,
                            int x, int y, int partWidth, int partHeight), {
    Module.page.showImage(window, new Uint8Array(wasmMemory.buffer, rgba, partWidth * partHeight * 4),
                          width, height, x, y, partWidth, partHeight);
});
EM_JS(void, pageSetCaption, (int window, const char* caption), {
    Module.page.setCaption(window, UTF8ToString(caption));
});
EM_JS(void, pageCreateSlider, (int window, const char* label, int maximum, int level), {
    Module.page.createSlider(window, UTF8ToString(label), maximum, level);
});
EM_JS(void, pageAttachMouse, (int window), { Module.page.attachMouse(window); });
EM_JS(int, pageWorkAreaWidth, (), { return Module.page.workArea()[0]; });
EM_JS(int, pageWorkAreaHeight, (), { return Module.page.workArea()[1]; });
EM_JS(int, pageTakeEvent, (int* record), {
    const event = Module.page.takeEvent();
    if (!event)
        return 0;
    new Int32Array(wasmMemory.buffer, record, event.length).set(event);
    return 1;
});
EM_ASYNC_JS(void, pageWaitForEvent, (), { await Module.page.nextEvent(); });

// What page.js puts first in an event's record.
enum PageEvent { mouseEvent = 1, leaveEvent = 2, sliderEvent = 3, keyEvent = 4 };

// The caption's and the slider's rows beside each picture.
const cv::Size roomBesidePicture(0, 48);  // page.css: figcaption and .slider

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
    cv::Mat rgba;        // the changed part, as the canvas takes it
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
    default:
        break;
    }
}

}  // namespace

std::string windowHandle(const std::string& title)
{
    return title;
}

cv::Size planWindows(cv::Size pictureSize)
{
    return shownPictureSize(pictureSize, cv::Size(pageWorkAreaWidth(), pageWorkAreaHeight()),
                            roomBesidePicture);
}

void tileWindows(const std::array<std::string, 4>&)
{
    // The page's grid holds them in the order they opened.
}

void openWindow(const std::string& title)
{
    if (windows.count(title))
        return;
    PageWindow& window = windows[title];
    window.index = pageOpenWindow(title.c_str());
    windowsByIndex.resize(std::max(windowsByIndex.size(),
                                   static_cast<std::size_t>(window.index) + 1));
    windowsByIndex[static_cast<std::size_t>(window.index)] = &window;
}

bool windowClosed(const std::string&)
{
    return false;  // a canvas of the page cannot be closed
}

cv::Size windowImageSize(const std::string& title)
{
    const PageWindow* window = windowWithTitle(title);
    return window ? window->size : cv::Size();
}

void showWindowImage(const std::string& title, const cv::Mat& image)
{
    openWindow(title);
    PageWindow& window = *windowWithTitle(title);
    window.size = image.size();
    showWindowImagePart(title, image, cv::Rect(cv::Point(), image.size()));
}

void showWindowImagePart(const std::string& title, const cv::Mat& image, cv::Rect changed)
{
    PageWindow* window = windowWithTitle(title);
    if (!window || window->size != image.size()) {
        showWindowImage(title, image);
        return;
    }
    changed &= cv::Rect(cv::Point(), image.size());
    if (changed.empty())
        return;
    cv::cvtColor(image(changed), window->rgba,
                 image.channels() == 1 ? cv::COLOR_GRAY2RGBA : cv::COLOR_BGR2RGBA);
    pageShowImage(window->index, window->rgba.data, image.cols, image.rows, changed.x,
                  changed.y, changed.width, changed.height);
}

void attachMouse(const std::string& title, cv::MouseCallback onMouse, void (*onLeave)(),
                 void* userData)
{
    if (PageWindow* window = windowWithTitle(title)) {
        window->mouse = {onMouse, onLeave, userData};
        pageAttachMouse(window->index);
    }
}

void setWindowCaption(const std::string& title, const std::string& caption)
{
    if (const PageWindow* window = windowWithTitle(title))
        pageSetCaption(window->index, caption.c_str());
}

void createSlider(const std::string& label, const std::string& title, int* level,
                  int maximum, cv::TrackbarCallback onMove, void* userData)
{
    openWindow(title);
    PageWindow& window = *windowWithTitle(title);
    window.slider = {level, onMove, userData};
    pageCreateSlider(window.index, label.c_str(), maximum, *level);
}

bool isTypedKey(int keyCode, char key)
{
    return keyCode == static_cast<unsigned char>(key);
}

int waitKeyWhileShown(int)
{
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
    settleInput();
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
