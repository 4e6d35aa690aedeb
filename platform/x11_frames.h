// The program's top-level windows on X, by their outer frames in device
// pixels, which Qt's geometry in scaled pixels only approximates: at a
// device pixel ratio of 1.5 or more its rounding leaves gaps or overlaps
// between neighbouring frames. Used by the Qt window system on xcb.
#pragma once

#include <opencv2/core.hpp>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

class X11Frames {
public:
    struct Frame {
        cv::Rect outer;
        cv::Point inset;  // where the window itself starts in its frame
    };

    // Connects to the display named by DISPLAY, on its default screen.
    X11Frames();
    ~X11Frames();
    X11Frames(const X11Frames&) = delete;
    X11Frames& operator=(const X11Frames&) = delete;

    // Whether the display and its screen's root window were found.
    bool usable() const { return root != XCB_WINDOW_NONE; }

    // A top-level window with the frame that the window manager says it
    // drew around it (_NET_FRAME_EXTENTS; none without a frame).
    std::optional<Frame> frame(xcb_window_t window);

    // Whether the window manager says that it tells the extents of the
    // frames it draws (_NET_SUPPORTED).
    bool tellsFrameExtents();

    // The room that the window manager's frame takes beside the window, the
    // left and right extents together as the width and the top and bottom
    // as the height, once the window manager has framed the window; none
    // before, and none for a window manager that tells no frame extents.
    std::optional<cv::Size> frameRoom(xcb_window_t window);

    // The top left of the work area that the window manager publishes
    // (_NET_WORKAREA), if it does.
    std::optional<cv::Point> workAreaOrigin();

    // Asks the window manager to put the window's outer frame at `corner`.
    // By ICCCM a position is the frame's under north-west gravity, the
    // default, and the window's own under static gravity.
    void moveFrame(xcb_window_t window, const Frame& frame, cv::Point corner);

private:
    xcb_atom_t atom(const char* name);
    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, std::uint32_t count);

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};
