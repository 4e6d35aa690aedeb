#include "display.h"

#include "shown_region.h"
#include "window_layer.h"

#include "app/workspace.h"
#include "views/tiles.h"

#include <opencv2/highgui.hpp>

#include <vector>

namespace {

struct Window {
    std::string title;
    cv::Mat view;   // the picture's size: the view, or an edge view's colours
    cv::Mat edges;  // an edge view's edges; empty for other views
    cv::Mat copy;   // the view, once resultImage, which held it, moves on
    cv::Mat shown;  // the window's size
};

std::vector<Window> windows;

cv::Size pictureSize;
cv::Size plannedWindowSize;  // empty without a plan
cv::Size windowSize;
ShownRegion startRegion{{0, 0}, 1};
ShownRegion region{{0, 0}, 1};

// The mouse: wheel turns not yet a whole step, and the drag under way.
const int wheelStep = 120;  // the window system's delta for one notch
int wheelTurned = 0;
bool dragging = false;
cv::Point pressedAt;
ShownRegion regionAtPress;

void draw(Window& window)
{
    window.shown.create(windowSize, CV_8UC3);
    if (window.edges.empty())
        drawRegion(window.view, region, window.shown);
    else
        drawEdgesRegion(window.view, window.edges, region, window.shown);
    showWindowImage(window.title, window.shown);
}

void showRegion(const ShownRegion& next)
{
    if (next.origin == region.origin && next.scale == region.scale)
        return;
    region = next;
    for (Window& window : windows)
        draw(window);
}

// A new picture starts over: the region, and the windows that showed the last.
void startPicture(cv::Size size)
{
    pictureSize = size;
    windowSize = plannedWindowSize.empty() ? size : plannedWindowSize;
    startRegion = wholePicture(pictureSize, windowSize);
    region = startRegion;
    dragging = false;
    for (Window& window : windows) {
        window.view.release();
        window.edges.release();
        window.copy.release();
    }
}

// The window with this title, opened with the mouse attached if it is new.
Window& windowFor(const std::string& title, cv::Size pictureOfView)
{
    if (pictureOfView != pictureSize)
        startPicture(pictureOfView);
    for (Window& window : windows)
        if (window.title == title)
            return window;
    openWindow(title);
    attachMouse(title, onDisplayMouse);
    windows.push_back({title, cv::Mat(), cv::Mat(), cv::Mat(), cv::Mat()});
    return windows.back();
}

}  // namespace

void planDisplay(cv::Size size, cv::Size shownSize)
{
    plannedWindowSize = shownSize;
    startPicture(size);
}

void onDisplayMouse(int event, int x, int y, int flags, void*)
{
    switch (event) {
    case cv::EVENT_MOUSEWHEEL:
        wheelTurned += cv::getMouseWheelDelta(flags);
        if (wheelTurned / wheelStep != 0) {
            const int steps = wheelTurned / wheelStep;
            wheelTurned -= steps * wheelStep;
            showRegion(zoomedRegion(region, pictureSize, windowSize, {x, y}, steps));
        }
        break;
    case cv::EVENT_LBUTTONDOWN:
        dragging = true;
        pressedAt = {x, y};
        regionAtPress = region;
        break;
    case cv::EVENT_MOUSEMOVE:
        if (dragging && (flags & cv::EVENT_FLAG_LBUTTON))
            showRegion(pannedRegion(regionAtPress, pictureSize, windowSize,
                                    cv::Point(x, y) - pressedAt));
        break;
    case cv::EVENT_LBUTTONUP:
        dragging = false;
        break;
    case cv::EVENT_LBUTTONDBLCLK:
        dragging = false;
        showRegion(startRegion);
        break;
    default:
        break;
    }
}

void prepareResultImage(const std::string& title)
{
    for (Window& window : windows) {
        if (window.title == title || window.view.empty() || window.view.data != resultImage.data)
            continue;
        window.copy.create(window.view.size(), window.view.type());
        forEachTile(window.view.size(), [&](const cv::Rect& tile) {
            cv::Mat copyTile = window.copy(tile);
            window.view(tile).copyTo(copyTile);
        });
        window.view = window.copy;
    }
}

void showInWindow(const std::string& title, const cv::Mat& view)
{
    Window& window = windowFor(title, view.size());
    window.view = view;
    window.edges.release();
    draw(window);
}

void showEdgesInWindow(const std::string& title, const cv::Mat& picture, const cv::Mat& edges)
{
    Window& window = windowFor(title, picture.size());
    window.view = picture;
    window.edges = edges;
    draw(window);
}
