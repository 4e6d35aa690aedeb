// The four windows as one display: each keeps its view at full size and
// shows the same region of it as the others, which the mouse zooms and pans
// in all of them at once.
#pragma once

#include <opencv2/core.hpp>

#include <string>

// Readies the display for pictures of `pictureSize` in windows that show
// images of `windowSize`, before the first opens. Without it, windows are as
// large as their view.
void planDisplay(cv::Size pictureSize, cv::Size windowSize);

// Shows `view`, an 8-bit BGR image of the picture's size, in the window with
// this title at the current region, opening the window first if needed. The
// window keeps the view as it is, to draw again when the region changes: it
// must not be written again, unless it is resultImage, which views ready
// for their render with prepareResultImage.
void showInWindow(const std::string& title, const cv::Mat& view);

// Readies resultImage for a render of the view shown in the window `title`:
// any other window that still draws from resultImage takes a copy of its
// own first. A slider dragged back and forth so copies nothing; only the
// first move of another slider does, once.
void prepareResultImage(const std::string& title);

// Shows an edge view, `picture`'s colours where `edges` is non-zero and
// black elsewhere, in the window with this title as showInWindow does. Both
// are kept as they are and must not be written again until the next show.
void showEdgesInWindow(const std::string& title, const cv::Mat& picture, const cv::Mat& edges);

// What the mouse does in any window, as the window library reports it:
// the wheel zooms about the point under the cursor, a drag with the left
// button pans, a double click shows the whole picture again.
void onDisplayMouse(int event, int x, int y, int flags, void* userData);
