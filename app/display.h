// The four windows as one display: each keeps its view at full size and
// shows the same region of it as the others, which the mouse zooms and pans
// in all of them at once.
//
// The mouse, over any window: the wheel zooms about the point under the
// cursor, a drag with the left button pans, a double click brings back the
// whole picture.
#pragma once

#include <opencv2/core.hpp>

#include <string>

// Sizes the windows for pictures of `pictureSize`, before the first opens:
// the picture's own size when four such windows fit the screen two by two,
// otherwise a quarter of the work area (see planWindows). Without a plan,
// windows are as large as their view.
void planDisplay(cv::Size pictureSize);

// Shows `view`, an 8-bit BGR image of the picture's size, in the window with
// this title at the current region, opening the window first if needed. The
// window keeps a copy of the view, to draw again when the region changes; a
// view in resultImage is copied, any other image is kept as it is and must
// not be written again.
void showInWindow(const std::string& title, const cv::Mat& view);
