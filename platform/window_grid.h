// The 2x2 grid in which the four windows open, at the top left of the
// screen's work area: the picture, then the Canny, Sobel and Scharr views.
#pragma once

#include <opencv2/core.hpp>

#include <array>

// The size at which windows show a picture: its own when four windows
// showing it 1:1, each needing `beside` more than its picture, fit the work
// area two by two; otherwise scaled down, keeping its aspect ratio, to fit
// a quarter of the work area with that room beside it.
cv::Size shownPictureSize(cv::Size picture, cv::Size workArea, cv::Size beside);

// Where the windows' outer frames go, in reading order: each column as wide
// and each row as tall as its largest frame.
std::array<cv::Point, 4> gridPositions(cv::Point workAreaOrigin,
                                       const std::array<cv::Size, 4>& frames);
