// The four windows as one display: each keeps its view at full size and
// shows the same region of it as the others, which the mouse zooms and pans
// in all of them at once. The display defines the views' show functions
// (views/show.h) and draws through the window layer (window_layer.h).
#pragma once

#include "views/show.h"

#include <opencv2/core.hpp>

// Readies the display for pictures of `pictureSize` in windows that show
// images of `windowSize`, before the first opens. Without it, windows are as
// large as their view.
void planDisplay(cv::Size pictureSize, cv::Size windowSize);

// What the mouse does in any window, as the window library reports it:
// the wheel zooms about the point under the cursor, a drag with the left
// button pans (a wheel step during it zooms, and the drag goes on from
// there), a double click fits the whole picture to that window. While the
// pointer is over a window's picture, every window marks the picture pixel
// under it and its readout gives that window's value there (pointer.h),
// until the pointer leaves. The region is kept on the picture at the size
// of the window `inWindow` (as attachMouse gave it), or at the planned size
// for none. Nothing is drawn until settleDisplay().
void onDisplayMouse(int event, int x, int y, int flags, void* inWindow);

// The pointer has left a window: at settleDisplay() the marks go, and so do
// the readouts.
void onDisplayLeave();

// Draws, once, what the mouse has asked for since the last call, however
// many events asked for it; and draws again at its new size a window that
// the window system has resized. Once every window has one new size, and
// it is the size that planWindows now plans for the picture, a region that
// showed the whole picture shows it whole at that size, and another keeps
// its scale, kept on the picture. The window layer calls it whenever the
// queued input has been handed over (whenInputSettles).
void settleDisplay();
