// Canny's edges from a picture's derivatives, found in parallel bands.
#pragma once

#include <opencv2/core.hpp>

// The edges of the gray picture whose 16-bit derivatives are `dx` and `dy`,
// with the gradient's magnitude |dx| + |dy| and hysteresis between
// `lowThreshold` and `highThreshold`, into `edges`: 255 on an edge, 0
// elsewhere: pixel for pixel what the library's Canny gives from the same
// derivatives, with the edges followed in bands of rows in parallel.
void findCannyEdges(const cv::Mat& dx, const cv::Mat& dy, int lowThreshold, int highThreshold,
                    cv::Mat& edges);

// The four directions that the gradient is quantised to, in degrees from
// the x axis towards the y axis (down the picture).
enum class CannySector { degrees0 = 0, degrees45 = 45, degrees90 = 90, degrees135 = 135 };

// Why pixel `at` is or is not one of the `edges` that findCannyEdges found
// from the same derivatives and thresholds, by its own comparisons:
// - belowLow: its magnitude is at or below the low threshold;
// - suppressed: a neighbour along its sector's direction is larger (along
//   x and y the one before, at x - 1 or y - 1, suppresses it when at least
//   equal, the one after only when larger; along a diagonal either when at
//   least equal): `suppressor`, of `suppressorMagnitude`;
// - strong: a maximum above the high threshold, always an edge;
// - weakKept or weakDropped: a maximum above the low threshold, at or below
//   the high one, that the hysteresis joined to a strong edge or did not,
//   as `edges` at `at` says.
// It reads the derivatives of the 3×3 neighbourhood and `edges` at `at`
// alone: a weak pixel is an edge exactly where it joins a strong one.
struct CannyVerdict {
    enum Kind { belowLow, suppressed, strong, weakKept, weakDropped };
    Kind kind = belowLow;
    int magnitude = 0;  // |dx| + |dy|
    CannySector sector = CannySector::degrees0;
    cv::Point suppressor;
    int suppressorMagnitude = 0;
};
CannyVerdict cannyVerdictAt(const cv::Mat& dx, const cv::Mat& dy, int lowThreshold,
                            int highThreshold, const cv::Mat& edges, cv::Point at);
