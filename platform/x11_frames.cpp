/*
 * Asks the X server, over an xcb connection of its own, where a window and its frame lie, and
 * requests moves. The constructor sets the connection and the root window that the queries share,
 * so usable() has to hold before they are called. Each query sends its request and waits for the
 * reply, and a failed one yields an empty result. Extents, supported hints, work area and size
 * hints are read through cardinals(), mostly by names that atom() looks up. moveFrame() needs the
 * Frame from frame(), whose inset it may add.
 */
#include "x11_frames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

X11Frames::X11Frames()
{
    int screenNumber = 0;
    connection = xcb_connect(std::getenv("DISPLAY"), &screenNumber);
    // A failed connection is still an object, not null. Leaving here keeps root at
    // XCB_WINDOW_NONE, which usable() reports.
    if (xcb_connection_has_error(connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // rem counts the screens left, this one included. Screen 1 takes one step; a number past the
    // last screen ends with rem at 0 and no root.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        root = screens.data->root;
}

X11Frames::~X11Frames()
{
    // Also due for a connection that failed, so there is no check.
    xcb_disconnect(connection);
}

std::optional<X11Frames::Frame> X11Frames::frame(xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    // The geometry's own x and y are relative to the parent, which may be the window manager's
    // frame, so the window's corner is translated to the root instead.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    std::optional<Frame> frame;
    if (geometry && origin) {
        std::vector<std::uint32_t> extents =
            cardinals(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
        extents.resize(4);  // left, right, top, bottom; none without a frame
        const int left = static_cast<int>(extents[0]);
        const int top = static_cast<int>(extents[2]);
        // A window of 800x600 at (105, 130) with extents 5, 5, 30, 5 gives an outer frame of
        // 810x635 at (100, 100) and an inset of (5, 30).
        frame = Frame{cv::Rect(origin->dst_x - left, origin->dst_y - top,
                               geometry->width + left + static_cast<int>(extents[1]),
                               geometry->height + top + static_cast<int>(extents[3])),
                      cv::Point(left, top)};
    }
    std::free(geometry);
    std::free(origin);
    return frame;
}

bool X11Frames::tellsFrameExtents()
{
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const std::vector<std::uint32_t> supported =
        cardinals(root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    return extents != XCB_ATOM_NONE &&
           std::find(supported.begin(), supported.end(), extents) != supported.end();
}

std::optional<cv::Size> X11Frames::frameRoom(xcb_window_t window)
{
    const std::vector<std::uint32_t> extents =
        cardinals(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    // Missing extents are not taken as zeros here, unlike in frame(), so a caller can tell an
    // unframed window from a frame without borders.
    if (extents.size() != 4)
        return std::nullopt;
    return cv::Size(static_cast<int>(extents[0] + extents[1]),
                    static_cast<int>(extents[2] + extents[3]));
}

std::optional<cv::Point> X11Frames::workAreaOrigin()
{
    const std::vector<std::uint32_t> area =
        cardinals(root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 4);
    if (area.size() < 2)
        return std::nullopt;
    return cv::Point(static_cast<int>(area[0]), static_cast<int>(area[1]));
}

void X11Frames::moveFrame(xcb_window_t window, const Frame& frame, cv::Point corner)
{
    const std::uint32_t winGravityFlag = 1U << 9;
    const std::vector<std::uint32_t> hints =
        cardinals(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
    const bool staticGravity = hints.size() == 18 && (hints[0] & winGravityFlag) &&
                               hints[17] == XCB_GRAVITY_STATIC;
    // For corner (100, 100) and inset (5, 30), static gravity sends (105, 130), any other (100,
    // 100).
    const cv::Point position = staticGravity ? corner + frame.inset : corner;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(position.x),
                                    static_cast<std::uint32_t>(position.y)};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values);
    // The request has no reply to wait for, so without the flush it could stay in xcb's buffer.
    xcb_flush(connection);
}

xcb_atom_t X11Frames::atom(const char* name)
{
    // The 1 asks for existing atoms only: an unknown name gives XCB_ATOM_NONE and creates nothing.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

std::vector<std::uint32_t> X11Frames::cardinals(xcb_window_t window, xcb_atom_t property,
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
        // The length is in bytes: 16 bytes are 4 values. They are copied before the reply is
        // freed.
        values.assign(first, first + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}
