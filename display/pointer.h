// The pointer over the windows: the picture pixel that every window marks
// while it is over any of them, and what each window's readout then says of
// it.
//
// The pixel under window pixel (u, v) is the one that holds the picture
// point at its centre, the mapping's origin + (u + 0.5, v + 0.5) / scale,
// at every scale. A window shows picture pixel (i, j) as the mapping says:
// at a scale of 1 or more in the block of window pixels whose centres it
// holds, below 1 in the one window pixel that summarises it.
#pragma once

#include "shown_region.h"

#include "views/show.h"

#include <opencv2/core.hpp>

#include <string>

// From this scale on, a picture pixel's block is outlined; below it the
// shown pixel gets a crosshair.
const double outlinedFromScale = 4;

// The picture pixel under window pixel `at`.
cv::Point pixelUnder(const ShownRegion& region, cv::Point at);

// The window pixels that show picture pixel `pixel` at `region`: its block,
// or the one pixel that summarises it; empty where none of the window's
// pixels do.
cv::Rect windowPixelsOf(const ShownRegion& region, cv::Point pixel, cv::Size window);

// Marks `shownPixels` in `image`, where they show the pointer's picture
// pixel, in black and white, so that the mark shows on any colour: at a
// scale of outlinedFromScale or more, a black outline just outside the
// block and a white one outside that; below, a crosshair whose four arms,
// each a white line between two black ones, start two pixels from the shown
// pixel, which stays as it is. Draws only inside `image`; returns the
// rectangle that holds what it drew.
cv::Rect drawPointerMark(cv::Mat& image, cv::Rect shownPixels, double scale);

// The zoom as window pixels to picture pixels, to one decimal: "4:1",
// "1:1", "1:6.6"; with more where a scale that is not whole would read as
// a whole one ("1:1.04", "2.01:1"), so that "1:1" is exactly 1:1 and no two
// steps of the zoom read the same.
std::string zoomText(double scale);

// What a window's readout says while the pointer is over picture pixel
// `pixel`: its value, then "at x, y", then the zoom, so that a line cut
// short keeps the value. The value is the window's own:
// - at 1:1 and above, the view's pixel, "B 12 G 200 R 3"; in an edge view,
//   "edge B 12 G 200 R 3" or "no edge"; then, where the view gives its
//   `reasons`, a semicolon, a space and what they say of the pixel;
// - below, the mean that the window draws at that pixel, "mean of 44:
//   B 12 G 200 R 3"; in an edge view, "3 edges of 44, mean B 12 G 200 R 3"
//   or "no edge in 44".
// `view` is the view (an edge view's colours where `edges` is non-empty),
// `shown` the window's image at `region`, which may be too small to hold
// the pixel's window pixel (the pointer is in a larger window): the mean is
// then computed as the window would draw it.
std::string pointerReadout(const cv::Mat& view, const cv::Mat& edges, ReasonsAt reasons,
                           const cv::Mat& shown, const ShownRegion& region, cv::Point pixel);
