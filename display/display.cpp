#include "display.h"

#include "pointer.h"
#include "shown_region.h"
#include "window_layer.h"

#include "workspace/workspace.h"
#include "views/tiles.h"

#include <opencv2/highgui.hpp>

#include <deque>
#include <optional>

namespace {

struct Window {
    std::string title;
    cv::Mat view;    // the picture's size: the view, or an edge view's colours
    cv::Mat edges;   // an edge view's edges; empty for other views
    ReasonsAt reasons;  // what the view's pixels are made of; none for the picture
    cv::Mat copy;    // the view, once resultImage, which held it, moves on
    cv::Mat shown;   // the window's size: the region of the view
    cv::Mat marked;  // `shown` with the pointer's mark, which is all it adds
    bool markedIsShown = false;  // whether the window shows `marked`: `shown` and the mark
    cv::Rect mark;               // where the mark is in `marked`
    std::string readout;         // what the pointer reads in it; empty for nothing
    cv::Size size;               // its image's: planned, or as the window system made it
};

std::deque<Window> windows;  // where each stays: the mouse's events name it

// The window system's delta for one notch of the wheel.
const int wheelStep = 120;

// The windows' planned size; empty without a plan.
cv::Size plannedWindowSize;

// The picture that the windows show, where they show it, and what the mouse
// has done there: a new picture starts it anew, whole.
struct PictureState {
    cv::Size pictureSize;
    cv::Size windowSize;                   // planned, or the picture's
    ShownRegion startRegion{{0, 0}, 1};    // the whole picture at the planned size
    ShownRegion region{{0, 0}, 1};         // as drawn
    std::optional<cv::Point> pointed;      // the picture pixel under the pointer, as drawn
    // What the mouse has asked for since the windows were last drawn: drawn
    // once the queued input has been handed over.
    ShownRegion wantedRegion{{0, 0}, 1};
    std::optional<cv::Point> wantedPointer;
    // Wheel turns not yet a whole step, and the drag under way.
    int wheelTurned = 0;
    bool dragging = false;
    cv::Point pressedAt;
    ShownRegion regionAtPress{{0, 0}, 1};
};
PictureState state;

// Shows the window's image, with the pointer's mark and readout while the
// pointer is over a window, and without either otherwise.
void present(Window& window)
{
    std::string readout;
    if (!state.pointed) {
        if (window.markedIsShown)  // the window shows `marked`
            showWindowImagePart(window.title, window.shown, window.mark);
        else
            showWindowImage(window.title, window.shown);
        window.markedIsShown = false;
    } else {
        const bool wasMarked = window.markedIsShown;
        const cv::Rect lastMark = window.mark;
        if (wasMarked) {
            if (!lastMark.empty()) {
                cv::Mat unmarked = window.marked(lastMark);
                window.shown(lastMark).copyTo(unmarked);
            }
        } else {
            window.shown.copyTo(window.marked);
            window.markedIsShown = true;
        }
        const cv::Rect shownPixels = windowPixelsOf(state.region, *state.pointed, window.size);
        window.mark = shownPixels.empty() ? cv::Rect()
                                          : drawPointerMark(window.marked, shownPixels,
                                                            state.region.scale);
        if (wasMarked)
            showWindowImagePart(window.title, window.marked, lastMark | window.mark);
        else
            showWindowImage(window.title, window.marked);
        readout = pointerReadout(window.view, window.edges, window.reasons, window.shown,
                                 state.region, *state.pointed);
    }
    if (readout != window.readout) {
        showWindowReadout(window.title, readout);
        window.readout = readout;
    }
}

void draw(Window& window)
{
    if (windowClosed(window.title))
        return;
    window.shown.create(window.size, CV_8UC3);
    if (window.edges.empty())
        drawRegion(window.view, state.region, window.shown);
    else
        drawEdgesRegion(window.view, window.edges, state.region, window.shown);
    window.markedIsShown = false;
    present(window);
}

// The picture pixel under window pixel `at` of the region `next`, if any.
std::optional<cv::Point> pixelAt(const ShownRegion& next, cv::Point at)
{
    const cv::Point pixel = pixelUnder(next, at);
    if (!cv::Rect(cv::Point(0, 0), state.pictureSize).contains(pixel))
        return std::nullopt;
    return pixel;
}

// Shows `next` with the pointer at `pointer`: every window is drawn again
// when the region changes or `redraw` says so, and only marked again when
// the pointer alone has.
void showRegion(const ShownRegion& next, std::optional<cv::Point> pointer, bool redraw = false)
{
    const bool moved =
        redraw || next.origin != state.region.origin || next.scale != state.region.scale;
    if (!moved && pointer == state.pointed)
        return;
    state.region = next;
    state.pointed = pointer;
    for (Window& window : windows)
        if (moved)
            draw(window);
        else if (!windowClosed(window.title))
            present(window);
}

// A new picture starts over: the region, and the windows that showed the last.
void startPicture(cv::Size size)
{
    state = PictureState();
    state.pictureSize = size;
    state.windowSize = plannedWindowSize.empty() ? size : plannedWindowSize;
    state.startRegion = wholePicture(state.pictureSize, state.windowSize);
    state.region = state.startRegion;
    state.wantedRegion = state.startRegion;
    for (Window& window : windows) {
        window.view.release();
        window.edges.release();
        window.copy.release();
        window.size = state.windowSize;
    }
}

// The window with this title, opened with the mouse attached if it is new.
Window& windowFor(const std::string& title, cv::Size pictureOfView)
{
    if (pictureOfView != state.pictureSize)
        startPicture(pictureOfView);
    for (Window& window : windows)
        if (window.title == title)
            return window;
    if (windows.empty())
        whenInputSettles(settleDisplay);
    openWindow(title);
    Window& window = windows.emplace_back(
        Window{title, {}, {}, nullptr, {}, {}, {}, false, {}, title, state.windowSize});
    attachMouse(title, onDisplayMouse, onDisplayLeave, &window);
    return window;
}

// Every window has taken `size`: a region that showed the whole picture
// shows it whole at that size, another keeps its scale, on the picture.
void fitToWindowSize(cv::Size size)
{
    const ShownRegion whole = wholePicture(state.pictureSize, state.windowSize);
    const bool wasWhole = state.wantedRegion.origin == whole.origin &&
                          state.wantedRegion.scale == whole.scale;
    state.windowSize = size;
    state.wantedRegion = wasWhole ? wholePicture(state.pictureSize, size)
                                  : keptInPicture(state.wantedRegion, state.pictureSize, size);
    state.regionAtPress = state.wantedRegion;
}

}  // namespace

void planDisplay(cv::Size size, cv::Size shownSize)
{
    plannedWindowSize = shownSize;
    startPicture(size);
}

void onDisplayMouse(int event, int x, int y, int flags, void* inWindow)
{
    // The region is kept on the picture in the window that the mouse is in.
    const cv::Size size = inWindow ? static_cast<const Window*>(inWindow)->size : state.windowSize;
    ShownRegion& next = state.wantedRegion;
    switch (event) {
    case cv::EVENT_MOUSEWHEEL:
        state.wheelTurned += cv::getMouseWheelDelta(flags);
        if (state.wheelTurned / wheelStep != 0) {
            const int steps = state.wheelTurned / wheelStep;
            state.wheelTurned -= steps * wheelStep;
            next = zoomedRegion(next, state.pictureSize, size, {x, y}, steps);
            // A drag under way goes on from the zoomed region.
            state.pressedAt = {x, y};
            state.regionAtPress = next;
        }
        break;
    case cv::EVENT_LBUTTONDOWN:
        state.dragging = true;
        state.pressedAt = {x, y};
        state.regionAtPress = next;
        break;
    case cv::EVENT_MOUSEMOVE:
        if (state.dragging && (flags & cv::EVENT_FLAG_LBUTTON))
            next = pannedRegion(state.regionAtPress, state.pictureSize, size,
                                cv::Point(x, y) - state.pressedAt);
        break;
    case cv::EVENT_LBUTTONUP:
        state.dragging = false;
        break;
    case cv::EVENT_LBUTTONDBLCLK:
        state.dragging = false;
        next = wholePicture(state.pictureSize, size);
        break;
    default:
        break;
    }
    // Only a move brings the pointer in: a wheel or click queued behind its
    // leaving, as a window system may deliver them, must not bring it back.
    if (event == cv::EVENT_MOUSEMOVE || state.wantedPointer)
        state.wantedPointer = pixelAt(next, {x, y});
}

void onDisplayLeave()
{
    state.wantedPointer.reset();
}

void settleDisplay()
{
    bool resized = false;
    bool oneSize = true;
    std::optional<cv::Size> common;
    for (Window& window : windows) {
        if (windowClosed(window.title))
            continue;
        const cv::Size size = windowImageSize(window.title);
        if (!size.empty() && size != window.size) {
            window.size = size;
            resized = true;
        }
        oneSize = oneSize && (!common || *common == window.size);
        common = window.size;
    }
    // Windows that the window system planned anew for the picture, as the
    // page does when the browser's window changes; not a window manager's
    // own size, such as a pixel less than asked.
    if (resized && oneSize && common && *common != state.windowSize &&
        *common == planWindows(state.pictureSize))
        fitToWindowSize(*common);
    showRegion(state.wantedRegion, state.wantedPointer, resized);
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

void showInWindow(const std::string& title, const cv::Mat& view, ReasonsAt reasons)
{
    Window& window = windowFor(title, view.size());
    window.view = view;
    window.edges.release();
    window.reasons = reasons;
    draw(window);
}

void showEdgesInWindow(const std::string& title, const cv::Mat& picture, const cv::Mat& edges,
                       ReasonsAt reasons)
{
    Window& window = windowFor(title, picture.size());
    window.view = picture;
    window.edges = edges;
    window.reasons = reasons;
    draw(window);
}
