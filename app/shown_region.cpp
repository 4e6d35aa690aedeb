/*
 * Maps a picture onto a window of another size and draws it there. A region holds the picture
 * point at the window's top left corner and a scale in window pixels per picture pixel. Fitting,
 * zooming and panning each compute a new region and pass it through keptInPicture, which centres
 * or clamps its origin. Drawing turns the region into one lookup table per axis, then fills the
 * window tile by tile, by picking pixels at scale 1 or more and by averaging them below that.
 */
#include "shown_region.h"

#include "tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Along one axis of `length` window pixels: the picture pixel that each
// window pixel shows, or -1 where it shows none (a scale of 1 or more).
std::vector<int> shownPixels(double origin, double scale, int length, int pictureLength)
{
    std::vector<int> shown(static_cast<std::size_t>(length));
    for (int u = 0; u < length; ++u) {
        // Samples at the window pixel's centre: with origin 2 and scale 4, u = 3 gives 2.875, so
        // pixel 2, and u = 4 gives 3.125, so pixel 3. The range is checked before the cast to int.
        const double i = std::floor(origin + (u + 0.5) / scale);
        shown[static_cast<std::size_t>(u)] = i >= 0 && i < pictureLength ? static_cast<int>(i) : -1;
    }
    return shown;
}

// Along one axis, below 1:1: window pixel u covers the picture pixels from
// first[u] up to first[u + 1], none where they are equal.
std::vector<int> firstCovered(double origin, double scale, int length, int pictureLength)
{
    // One entry more than the window has pixels, so first[u + 1] exists for the last one; entries
    // never reached keep pictureLength, an empty range.
    std::vector<int> first(static_cast<std::size_t>(length) + 1, pictureLength);
    int u = 0;
    for (int i = 0; i < pictureLength && u <= length; ++i) {
        // A picture pixel belongs to the window pixel its centre falls in, so none is counted
        // twice. Origin -2, scale 0.5, 4 picture and 4 window pixels give first = 0, 0, 2, 4, 4:
        // the outer window pixels cover nothing.
        const double covering = std::floor((i + 0.5 - origin) * scale);
        while (u <= length && covering >= u)
            first[static_cast<std::size_t>(u++)] = i;
    }
    return first;
}

void drawZoomedIn(const cv::Mat& view, const ShownRegion& region, cv::Mat& window)
{
    const std::vector<int> columns =
        shownPixels(region.origin.x, region.scale, window.cols, view.cols);
    const std::vector<int> rows = shownPixels(region.origin.y, region.scale, window.rows, view.rows);
    forEachTile(window.size(), [&](const cv::Rect& tile) {
        for (int v = tile.y; v < tile.y + tile.height; ++v) {
            const int row = rows[static_cast<std::size_t>(v)];
            cv::Vec3b* shown = window.ptr<cv::Vec3b>(v);
            const cv::Vec3b* source = row < 0 ? nullptr : view.ptr<cv::Vec3b>(row);
            for (int u = tile.x; u < tile.x + tile.width; ++u) {
                const int column = columns[static_cast<std::size_t>(u)];
                // Window pixels beside the picture turn black.
                shown[u] = source && column >= 0 ? source[column] : cv::Vec3b();
            }
        }
    });
}

// Sums down the picture rows first, then across the columns, so each picture pixel in a tile is
// read once per window row. The buffers belong to the tile, and a tile writes only its own window
// pixels.
void drawZoomedOut(const cv::Mat& view, const ShownRegion& region, Summary summary,
                   cv::Mat& window)
{
    const std::vector<int> columns =
        firstCovered(region.origin.x, region.scale, window.cols, view.cols);
    const std::vector<int> rows =
        firstCovered(region.origin.y, region.scale, window.rows, view.rows);
    forEachTile(window.size(), [&](const cv::Rect& tile) {
        const auto at = [](const std::vector<int>& first, int u) {
            return first[static_cast<std::size_t>(u)];
        };
        // Per picture column of the tile's span, the sums down one window
        // row's picture rows: channel by channel, and the non-black pixels.
        const int spanStart = at(columns, tile.x);
        const int span = at(columns, tile.x + tile.width) - spanStart;
        std::vector<std::uint32_t> sums(3 * static_cast<std::size_t>(span));
        std::vector<std::uint32_t> nonBlack(static_cast<std::size_t>(span));
        for (int v = tile.y; v < tile.y + tile.height; ++v) {
            const int rowStart = at(rows, v);
            const int rowEnd = at(rows, v + 1);
            std::fill(sums.begin(), sums.end(), 0);
            std::fill(nonBlack.begin(), nonBlack.end(), 0);
            for (int row = rowStart; row < rowEnd; ++row) {
                const uchar* source = view.ptr<uchar>(row) + 3 * spanStart;
                for (std::size_t k = 0; k < sums.size(); ++k)
                    sums[k] += source[k];
                if (summary == Summary::edges)
                    for (std::size_t i = 0; i < nonBlack.size(); ++i)
                        nonBlack[i] += (source[3 * i] | source[3 * i + 1] | source[3 * i + 2]) != 0;
            }
            cv::Vec3b* shown = window.ptr<cv::Vec3b>(v);
            for (int u = tile.x; u < tile.x + tile.width; ++u) {
                const auto first = static_cast<std::size_t>(at(columns, u) - spanStart);
                const auto end = static_cast<std::size_t>(at(columns, u + 1) - spanStart);
                std::uint64_t total[3] = {0, 0, 0};
                // Zero where the window pixel covers no picture row or column; the division below
                // is then skipped and the pixel is black.
                std::uint64_t count = static_cast<std::uint64_t>(rowEnd - rowStart) * (end - first);
                if (summary == Summary::edges)
                    count = 0;
                for (std::size_t i = first; i < end; ++i) {
                    for (std::size_t c = 0; c < 3; ++c)
                        total[c] += sums[3 * i + c];
                    // Black pixels add nothing to the totals, so leaving them out of the count
                    // keeps thin lines bright: one pixel of 200 among eight black ones gives 200,
                    // not 22.
                    if (summary == Summary::edges)
                        count += nonBlack[i];
                }
                cv::Vec3b mean;
                // Adding half the count rounds to nearest: a total of 7 over 2 pixels gives 4.
                for (int c = 0; c < 3; ++c)
                    mean[c] = count ? static_cast<uchar>((total[c] + count / 2) / count) : 0;
                shown[u] = mean;
            }
        }
    });
}

// Along one axis: the origin kept inside the picture.
double keptOrigin(double origin, double scale, int windowLength, int pictureLength)
{
    const double extent = windowLength / scale;
    // The window shows the whole length, so the picture is centred with a negative origin: 800
    // window pixels at scale 2 show 400, and a picture of 300 gets origin -50. Past this return
    // the clamp's upper bound is above zero.
    if (extent >= pictureLength)
        return (pictureLength - extent) / 2;
    return std::clamp(origin, 0.0, pictureLength - extent);
}

}  // namespace

ShownRegion keptInPicture(ShownRegion region, cv::Size picture, cv::Size window)
{
    return {{keptOrigin(region.origin.x, region.scale, window.width, picture.width),
             keptOrigin(region.origin.y, region.scale, window.height, picture.height)},
            region.scale};
}

ShownRegion wholePicture(cv::Size picture, cv::Size window)
{
    // The smaller ratio lets both sides fit; keptInPicture replaces the zero origin to centre the
    // picture.
    const double scale = std::min(static_cast<double>(window.width) / picture.width,
                                  static_cast<double>(window.height) / picture.height);
    return keptInPicture({{0, 0}, scale}, picture, window);
}

ShownRegion zoomedRegion(const ShownRegion& region, cv::Size picture, cv::Size window,
                         cv::Point at, int steps)
{
    const double smallest = wholePicture(picture, window).scale;
    // A small picture may fit the window at more than largestZoom; without this, zooming in would
    // shrink it.
    const double largest = std::max(largestZoom, smallest);
    const cv::Point2d centre(at.x + 0.5, at.y + 0.5);
    ShownRegion zoomed = region;
    for (int step = 0; step != steps; step += steps > 0 ? 1 : -1) {
        const double scale = steps > 0 ? std::min(zoomed.scale * zoomPerStep, largest)
                                       : std::max(zoomed.scale / zoomPerStep, smallest);
        // The picture point under the cursor stays put: at centre 199.5 with origin 100, going
        // from scale 1 to 2 holds 299.5 and gives origin 199.75, unless the picture's edge shifts
        // it. It is taken anew each step because of such shifts.
        const cv::Point2d held = zoomed.origin + centre / zoomed.scale;
        zoomed = keptInPicture({held - centre / scale, scale}, picture, window);
    }
    return zoomed;
}

ShownRegion pannedRegion(const ShownRegion& atPress, cv::Size picture, cv::Size window,
                         cv::Point drag)
{
    // The origin moves against the drag, by 5 picture pixels for 10 window pixels at scale 2. The
    // drag is counted from atPress, so passing an earlier result with the same total drag would
    // apply it twice.
    const cv::Point2d moved(drag.x / atPress.scale, drag.y / atPress.scale);
    return keptInPicture({atPress.origin - moved, atPress.scale}, picture, window);
}

// Both images must hold 8-bit, three-channel pixels, and the window must already have its size.
// The summary matters only below scale 1, where several picture pixels can share a window pixel.
void drawRegion(const cv::Mat& view, const ShownRegion& region, Summary summary,
                cv::Mat& window)
{
    if (region.scale >= 1)
        drawZoomedIn(view, region, window);
    else
        drawZoomedOut(view, region, summary, window);
}
