// What each window system defines for the window layer that all share
// (window_layer.cpp, which defines display/window_layer.h over these), and
// what that layer gives them. The siblings are window_system_qt.cpp,
// window_system_win32.cpp and window_system_web.cpp; each also defines
// attachMouse and chooseDisplay of display/window_layer.h.
//
// A window is named by its title. The shared layer calls a hook for a
// window only after makeWindow for it, and never once the user has closed
// it; it hands images of 8-bit BGR alone to the surface hooks.
#pragma once

#include "display/window_layer.h"

#include <opencv2/highgui.hpp>

#include <optional>
#include <string>

// --- Given by the shared layer.

// The window system's close control has closed the window with this title:
// the shared layer keeps it closed from now on.
void noteWindowClosed(const std::string& title);

// Renders each slider's last move and draws what the mouse asked for, as
// the key wait does once the window library has handed over the queued
// input.
void settleInput();

// The size of the pictures that planWindows last planned the windows for;
// empty before it has.
cv::Size plannedPictureSize();

// --- Defined by each window system.

// The window library's name for the window with this title, one per title.
std::string windowHandle(const std::string& title);

// The work area's size, and the room that a window takes beside its
// picture (frame, title bar, slider strip, readout line), in the pixels
// that images are shown in: what planWindows fits the windows to, once
// the windows are open with their sliders.
cv::Size workAreaSize();
cv::Size roomBesidePicture();

// The least picture area that planWindows gives a window, where the window
// system shows a tiny picture larger; empty where it does not.
cv::Size leastPictureArea();

// Opens the window through the window library, showing `title` as its
// title, with no toolbar or status bar.
void makeWindow(const std::string& title);

// Shows `image` whole, as the window library does, which sizes the window
// to it and paints it, with no surface of the layer's own.
void showWithLibrary(const std::string& title, const cv::Mat& image);

// Gives the window a surface of its own of `size` to paint its picture
// from, once the library has sized the window to an image of that size;
// false when none can be made, and the library paints what it was last
// shown. dropSurface gives the painting back to the library.
bool makeSurface(const std::string& title, cv::Size size);
void dropSurface(const std::string& title);

// Copies `image(part)`, of the surface's size, into the surface at `part`;
// invalidate then has the window paint `part` from the surface again.
void copyToSurface(const std::string& title, const cv::Mat& image, cv::Rect part);
void invalidate(const std::string& title, cv::Rect part);

// The size of the window's picture area as the window system has made it;
// empty until the window system has given it a size of its own choosing.
cv::Size pictureAreaSize(const std::string& title);

// Sets the caption that the window system shows for the window.
void setCaption(const std::string& title, const std::string& caption);

// Shows `readout` on the window's readout line: one line of text, of a
// height that no text changes, below the picture and within the window's
// width. Does nothing where the window system draws no readout line and
// the caption alone carries the readout.
void setReadoutLine(const std::string& title, const std::string& readout);

// Puts a slider labelled `label` from 0 to `maximum` on the window, at
// `*level`, its position shown as the Qt windows show it, "参数值：
// (030/120)", then two spaces and the `meaning` of that level. On each move
// it sets `*level` to the new position, then calls `onMove(position,
// userData)`.
void createSlider(const std::string& label, const std::string& title, int* level, int maximum,
                  LevelMeaning meaning, cv::TrackbarCallback onMove, void* userData);

// Where tileWindows puts the frames, in the window system's own pixels: the
// work area's top left; the window's outer frame as the user sees it, once
// the window system has framed and shown the window, and none before; and
// the move of that frame's top left to `corner`. Each gives none, and
// placeFrame does nothing, where no program may place its windows.
std::optional<cv::Point> workAreaOrigin();
std::optional<cv::Rect> windowFrame(const std::string& title);
void placeFrame(const std::string& title, cv::Point corner);

// Lets the window system work for a moment, as framing and placing windows
// take; false where waiting cannot change a frame.
bool awaitWindowSystem();

// Whether any of the program's windows is shown.
bool anyWindowShown();

// Sleeps until an event comes or the window system's own work is due, then
// has the window library hand over the input that is queued, waiting at
// most `delay` milliseconds more; returns the next character typed, as
// waitKeyWhileShown gives it, or -1.
int waitForInput(int delay);
