// Where a view hands the image it has rendered. Declared here for the
// views; the display defines these to draw the four windows, and a test may
// define them to record what a view showed.
#pragma once

#include <opencv2/core.hpp>

#include <string>

// What a view's value at a picture pixel is made of, in words that follow
// the value in the pointer's readout at 1:1 and above; it reads the images
// that the view was rendered from, which stay until its next show.
using ReasonsAt = std::string (*)(cv::Point pixel);

// Shows `view`, an 8-bit BGR image of the picture's size, in the window with
// this title at the current region, opening the window first if needed. The
// window keeps the view as it is, to draw again when the region changes: it
// must not be written again, unless it is resultImage, which views ready
// for their render with prepareResultImage. `reasons` is none for the
// picture itself.
void showInWindow(const std::string& title, const cv::Mat& view, ReasonsAt reasons = nullptr);

// Readies resultImage for a render of the view shown in the window `title`:
// any other window that still draws from resultImage takes a copy of its
// own first. A slider dragged back and forth so copies nothing; only the
// first move of another slider does, once.
void prepareResultImage(const std::string& title);

// Shows an edge view, `picture`'s colours where `edges` is non-zero and
// black elsewhere, in the window with this title as showInWindow does. Both
// are kept as they are and must not be written again until the next show.
void showEdgesInWindow(const std::string& title, const cv::Mat& picture, const cv::Mat& edges,
                       ReasonsAt reasons);
