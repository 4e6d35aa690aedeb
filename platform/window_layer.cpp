// The window layer that every platform shares, over its window system's
// hooks: which windows are open or closed, the image each keeps to paint
// its picture from, the plan and the grid of the windows, the sliders'
// deferred moves and the key wait's idle policy.
#include "display/window_layer.h"

#include "window_grid.h"
#include "window_system.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <map>
#include <thread>

namespace {

struct Window {
    bool closed = false;
    cv::Size surfaceSize;  // of the surface it paints from; empty for none
};
std::map<std::string, Window> windows;  // by title, once opened or closed

Window* openedWindow(const std::string& title)
{
    const auto found = windows.find(title);
    return found == windows.end() || found->second.closed ? nullptr : &found->second;
}

// A slider's move waits for the input to settle: only its last is rendered.
struct DeferredSlider {
    cv::TrackbarCallback onChange;
    const int* level;
    bool moved;
};
std::list<DeferredSlider> sliders;  // kept where the library's callbacks point

void onSliderMoved(int, void* slider)
{
    static_cast<DeferredSlider*>(slider)->moved = true;
}

void (*onInputSettled)() = nullptr;

cv::Size plannedPicture;

// How long the window system may take to frame and place new windows.
const auto placingTimeout = std::chrono::seconds(2);

// How long the key wait sleeps once no window is left to take a key.
const auto idleSleep = std::chrono::milliseconds(100);

}  // namespace

void noteWindowClosed(const std::string& title)
{
    windows[title].closed = true;
}

bool windowClosed(const std::string& title)
{
    const auto found = windows.find(title);
    return found != windows.end() && found->second.closed;
}

cv::Size plannedPictureSize()
{
    return plannedPicture;
}

cv::Size planWindows(cv::Size pictureSize)
{
    plannedPicture = pictureSize;
    const cv::Size fitted = shownPictureSize(pictureSize, workAreaSize(), roomBesidePicture());
    const cv::Size least = leastPictureArea();
    return {std::max(fitted.width, least.width), std::max(fitted.height, least.height)};
}

void openWindow(const std::string& title)
{
    if (windows.count(title))
        return;
    windows[title];
    makeWindow(title);
}

void showWindowImage(const std::string& title, const cv::Mat& image)
{
    if (windowClosed(title))
        return;
    openWindow(title);
    Window& window = windows[title];
    if (image.type() != CV_8UC3) {  // the library's to convert
        if (!window.surfaceSize.empty())
            dropSurface(title);
        window.surfaceSize = {};
        showWithLibrary(title, image);
        return;
    }
    if (window.surfaceSize != image.size()) {
        showWithLibrary(title, image);  // which sizes the window to it
        window.surfaceSize = makeSurface(title, image.size()) ? image.size() : cv::Size();
        if (window.surfaceSize.empty())  // the library paints what it was shown
            return;
    }
    showWindowImagePart(title, image, cv::Rect(cv::Point(), image.size()));
}

void showWindowImagePart(const std::string& title, const cv::Mat& image, cv::Rect changed)
{
    const Window* window = openedWindow(title);
    if (!window || window->surfaceSize != image.size() || image.type() != CV_8UC3) {
        showWindowImage(title, image);
        return;
    }
    changed &= cv::Rect(cv::Point(), image.size());
    if (changed.empty())
        return;
    copyToSurface(title, image, changed);
    invalidate(title, changed);
}

cv::Size windowImageSize(const std::string& title)
{
    return openedWindow(title) ? pictureAreaSize(title) : cv::Size();
}

void showWindowReadout(const std::string& title, const std::string& readout)
{
    if (!openedWindow(title))
        return;
    setCaption(title, readout.empty() ? title : title + "  " + readout);
    setReadoutLine(title, readout);
}

void tileWindows(const std::array<std::string, 4>& titles)
{
    for (const std::string& title : titles)
        if (!openedWindow(title))
            return;
    // Again until the frames stay where they are put: a window manager may
    // frame a window late, or apply requests queued before these after them.
    const auto deadline = std::chrono::steady_clock::now() + placingTimeout;
    do {
        const std::optional<cv::Point> origin = workAreaOrigin();
        std::array<std::optional<cv::Rect>, 4> frames;
        std::array<cv::Size, 4> sizes;
        bool framed = origin.has_value();
        for (std::size_t i = 0; i < titles.size() && framed; ++i) {
            frames[i] = windowFrame(titles[i]);
            framed = frames[i].has_value();
            if (framed)
                sizes[i] = frames[i]->size();
        }
        if (framed) {
            const std::array<cv::Point, 4> corners = gridPositions(*origin, sizes);
            bool placed = true;
            for (std::size_t i = 0; i < titles.size(); ++i)
                if (frames[i]->tl() != corners[i]) {
                    placeFrame(titles[i], corners[i]);
                    placed = false;
                }
            if (placed)
                return;
        }
    } while (awaitWindowSystem() && std::chrono::steady_clock::now() < deadline);
}

void attachLevelTrackbar(const std::string& label, const std::string& title, int* level,
                         int maximum, LevelMeaning meaning, cv::TrackbarCallback onChange)
{
    openWindow(title);
    if (windowClosed(title))
        return;
    DeferredSlider& slider = sliders.emplace_back(DeferredSlider{onChange, level, false});
    createSlider(label, title, level, maximum, meaning, onSliderMoved, &slider);
}

void whenInputSettles(void (*settle)())
{
    onInputSettled = settle;
}

void settleInput()
{
    for (DeferredSlider& slider : sliders)
        if (slider.moved) {
            slider.moved = false;
            slider.onChange(*slider.level, nullptr);
        }
    if (onInputSettled)
        onInputSettled();
}

int waitKeyWhileShown(int delay)
{
    if (!anyWindowShown()) {
        std::this_thread::sleep_for(idleSleep);
        return -1;
    }
    const int key = waitForInput(delay);
    settleInput();
    return key;
}
