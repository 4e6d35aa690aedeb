// The region of the picture that the windows show, and a window's pixels
// drawn from a view's.
//
// The mapping. A region is `origin`, the picture point at the window's top
// left corner, and `scale`, window pixels per picture pixel in x and in y.
// Picture pixel (i, j) is the square [i, i+1) x [j, j+1) of picture points,
// window pixel (u, v) the square [u, u+1) x [v, v+1) of window points, and
// window point w shows picture point origin + w / scale. So:
// - at a scale of 1 or more, window pixel (u, v) shows the picture pixel
//   that holds the point at its centre:
//     i = floor(origin.x + (u + 0.5) / scale),
//     j = floor(origin.y + (v + 0.5) / scale);
// - below 1, window pixel (u, v) summarises the picture pixels whose centres
//   it shows, the (i, j) with
//     u = floor((i + 0.5 - origin.x) * scale),
//     v = floor((j + 0.5 - origin.y) * scale).
// A window pixel that shows no picture pixel is black. Each formula is
// evaluated in double precision in the order written, and the zoom and the
// pan below use only +, -, * and /, so every platform maps alike.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

struct ShownRegion {
    cv::Point2d origin;
    double scale;
};

// The mapping along one axis, as floor() of the formulas above: the picture
// pixel i that window pixel `u` shows at a scale of 1 or more, and the
// window pixel u that summarises picture pixel `i` below 1.
double pixelShownAt(double origin, double scale, int u);
double pixelSummarisedAt(double origin, double scale, int i);

// Below 1:1 a window pixel shows the mean of the n pixels it covers, per
// channel: (sum + n / 2) / n in integers, halves rounding up. In an edge
// view only its edge pixels count, and a window pixel is black where it
// covers none: no edge is lost.
// That mean of the channels' `totals` over `count` pixels, count > 0.
cv::Vec3b roundedMeans(const std::uint64_t totals[3], std::uint64_t count);

// Each shown pixel is one of this many window pixels at most, zoomed in.
const double largestZoom = 32;
// Below 1:1, one step of the mouse wheel multiplies or divides the scale by this.
const double zoomPerStep = 1.25;
// From 1:1 up, the scale takes these whole values alone, so that each
// picture pixel is an n x n block of window pixels: whatever the origin,
// n consecutive window pixels hold the picture point of each column and row.
const double wholeScales[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};

// The scale one wheel step in (or out) from `scale`: below 1:1, `scale`
// times (or divided by) zoomPerStep, but 1 where that would pass 1; from 1:1
// on, the next whole scale above (or below) `scale`. Then no less than
// `smallest`, the whole picture's scale, and no more than largestZoom or
// `smallest`, whichever is larger.
double steppedScale(double scale, bool in, double smallest);

// The region kept inside the picture: along an axis where the window holds
// more than the whole picture, the picture in the middle; otherwise the
// origin as near as it can be with the window wholly on the picture.
ShownRegion keptInPicture(ShownRegion region, cv::Size picture, cv::Size window);

// The whole picture, as large as the window holds it: the scale is the
// least of window / picture in x and in y.
ShownRegion wholePicture(cv::Size picture, cv::Size window);

// `steps` wheel steps (positive zooms in) about window pixel `at`, one after
// another, each to steppedScale: each keeps the picture point at the pixel's
// centre there, origin + (at + 0.5) / scale, unchanged (at whole scales, so
// that picture pixel stays under that window pixel), then keeps the region
// in the picture.
ShownRegion zoomedRegion(const ShownRegion& region, cv::Size picture, cv::Size window,
                         cv::Point at, int steps);

// The region at the press moved with the mouse by `drag` window pixels,
// kept in the picture.
ShownRegion pannedRegion(const ShownRegion& atPress, cv::Size picture, cv::Size window,
                         cv::Point drag);

// Draws `region` of `view`, an 8-bit BGR image of the picture's size, into
// `window`, an 8-bit BGR image of the window's size, in parallel tiles.
void drawRegion(const cv::Mat& view, const ShownRegion& region, cv::Mat& window);

// The same for an edge view: `picture`'s colours where `edges`, an 8-bit
// image of the picture's size, is non-zero, black elsewhere.
void drawEdgesRegion(const cv::Mat& picture, const cv::Mat& edges, const ShownRegion& region,
                     cv::Mat& window);
