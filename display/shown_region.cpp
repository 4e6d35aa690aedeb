#include "shown_region.h"

#include "views/tiles.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

double pixelShownAt(double origin, double scale, int u)
{
    return std::floor(origin + (u + 0.5) / scale);
}

double pixelSummarisedAt(double origin, double scale, int i)
{
    return std::floor((i + 0.5 - origin) * scale);
}

// In doubles, which hold these sums exactly and divide faster; the quotient
// is never within rounding of the next integer.
cv::Vec3b roundedMeans(const std::uint64_t totals[3], std::uint64_t count)
{
    cv::Vec3b means;
    for (int c = 0; c < 3; ++c)
        means[c] = static_cast<uchar>(static_cast<double>(totals[c] + count / 2) /
                                      static_cast<double>(count));
    return means;
}

namespace {

// Along one axis of `length` window pixels: the picture pixel that each
// window pixel shows, or -1 where it shows none (a scale of 1 or more).
std::vector<int> shownPixels(double origin, double scale, int length, int pictureLength)
{
    std::vector<int> shown(static_cast<std::size_t>(length));
    for (int u = 0; u < length; ++u) {
        const double i = pixelShownAt(origin, scale, u);
        shown[static_cast<std::size_t>(u)] = i >= 0 && i < pictureLength ? static_cast<int>(i) : -1;
    }
    return shown;
}

// Along one axis, below 1:1: window pixel u covers the picture pixels from
// first[u] up to first[u + 1], none where they are equal.
std::vector<int> firstCovered(double origin, double scale, int length, int pictureLength)
{
    std::vector<int> first(static_cast<std::size_t>(length) + 1, pictureLength);
    int u = 0;
    for (int i = 0; i < pictureLength && u <= length; ++i) {
        const double covering = pixelSummarisedAt(origin, scale, i);
        while (u <= length && covering >= u)
            first[static_cast<std::size_t>(u++)] = i;
    }
    return first;
}

// `edges` empty: every pixel of `view` counts; otherwise only where it is non-zero.
void drawZoomedIn(const cv::Mat& view, const cv::Mat& edges, const ShownRegion& region,
                  cv::Mat& window)
{
    const std::vector<int> columns =
        shownPixels(region.origin.x, region.scale, window.cols, view.cols);
    const std::vector<int> rows = shownPixels(region.origin.y, region.scale, window.rows, view.rows);
    forEachTile(window.size(), [&](const cv::Rect& tile) {
        for (int v = tile.y; v < tile.y + tile.height; ++v) {
            const int row = rows[static_cast<std::size_t>(v)];
            cv::Vec3b* shown = window.ptr<cv::Vec3b>(v);
            const cv::Vec3b* source = row < 0 ? nullptr : view.ptr<cv::Vec3b>(row);
            const uchar* edge = row < 0 || edges.empty() ? nullptr : edges.ptr<uchar>(row);
            for (int u = tile.x; u < tile.x + tile.width; ++u) {
                const int column = columns[static_cast<std::size_t>(u)];
                shown[u] = source && column >= 0 && (!edge || edge[column]) ? source[column]
                                                                          : cv::Vec3b();
            }
        }
    });
}

// Below 1:1, along one axis: the first picture pixel that window pixel `u`
// covers, and the end of what it covers at `u + 1`.
std::size_t firstOf(const std::vector<int>& first, int u)
{
    return static_cast<std::size_t>(first[static_cast<std::size_t>(u)]);
}

// Adds `count` bytes from `first`, and from `second` unless it is null,
// into `sums`, byte by byte.
template <typename Sum>
void addBytes(const uchar* first, const uchar* second, std::size_t count, Sum* sums)
{
    std::size_t i = 0;
#if CV_SIMD128
    if constexpr (std::is_same_v<Sum, std::uint16_t>) {
        for (; i + 16 <= count; i += 16) {
            cv::v_uint16x8 low, high;
            cv::v_expand(cv::v_load(first + i), low, high);
            if (second) {
                cv::v_uint16x8 secondLow, secondHigh;
                cv::v_expand(cv::v_load(second + i), secondLow, secondHigh);
                low += secondLow;
                high += secondHigh;
            }
            cv::v_store(sums + i, cv::v_load(sums + i) + low);
            cv::v_store(sums + i + 8, cv::v_load(sums + i + 8) + high);
        }
    }
#endif
    for (; i < count; ++i)
        sums[i] = static_cast<Sum>(sums[i] + first[i] + (second ? second[i] : 0));
}

// Draws a tile of a view's window with column sums down each window row's
// picture rows, laid out as the pixels are, in `Sum`, which must hold 255
// times the tallest window row's count of picture rows.
template <typename Sum>
void drawViewTile(const cv::Mat& view, const std::vector<int>& columns,
                  const std::vector<int>& rows, const cv::Rect& tile, cv::Mat& window)
{
    const std::size_t spanStart = firstOf(columns, tile.x);
    const std::size_t span = firstOf(columns, tile.x + tile.width) - spanStart;
    std::vector<Sum> sums(3 * span);
    for (int v = tile.y; v < tile.y + tile.height; ++v) {
        const std::size_t rowStart = firstOf(rows, v);
        const std::size_t rowEnd = firstOf(rows, v + 1);
        std::fill(sums.begin(), sums.end(), Sum{0});
        // Two rows at a time: one pass over the sums for both.
        const auto rowAt = [&](std::size_t row) {
            return view.ptr<uchar>(static_cast<int>(row)) + 3 * spanStart;
        };
        for (std::size_t row = rowStart; row < rowEnd; row += 2)
            addBytes(rowAt(row), row + 1 < rowEnd ? rowAt(row + 1) : nullptr, 3 * span,
                     sums.data());
        cv::Vec3b* shown = window.ptr<cv::Vec3b>(v);
        for (int u = tile.x; u < tile.x + tile.width; ++u) {
            const std::size_t first = firstOf(columns, u) - spanStart;
            const std::size_t end = firstOf(columns, u + 1) - spanStart;
            std::uint64_t total[3] = {0, 0, 0};
            for (std::size_t i = first; i < end; ++i)
                for (std::size_t c = 0; c < 3; ++c)
                    total[c] += sums[3 * i + c];
            const std::uint64_t count = (rowEnd - rowStart) * (end - first);
            shown[u] = count ? roundedMeans(total, count) : cv::Vec3b();
        }
    }
}

// Adds the edge pixels among a picture row's `span` pixels from `colours`
// into per-column sums, one array per channel, and counts them into
// `counted`.
template <typename Sum>
void addEdgeRow(const uchar* colours, const uchar* edge, std::size_t span, Sum* const sums[3],
                Sum* counted)
{
    std::size_t i = 0;
#if CV_SIMD128
    if constexpr (std::is_same_v<Sum, std::uint16_t>) {
        const auto add = [](std::uint16_t* sum, const cv::v_uint8x16& values) {
            cv::v_uint16x8 low, high;
            cv::v_expand(values, low, high);
            cv::v_store(sum, cv::v_load(sum) + low);
            cv::v_store(sum + 8, cv::v_load(sum + 8) + high);
        };
        for (; i + 16 <= span; i += 16) {
            const cv::v_uint8x16 keep = cv::v_load(edge + i) != cv::v_setzero_u8();
            if (!cv::v_check_any(keep))
                continue;
            add(counted + i, keep & cv::v_setall_u8(1));
            cv::v_uint8x16 channel[3];
            cv::v_load_deinterleave(colours + 3 * i, channel[0], channel[1], channel[2]);
            for (std::size_t c = 0; c < 3; ++c)
                add(sums[c] + i, channel[c] & keep);
        }
    }
#endif
    for (; i < span; ++i) {
        const uchar keep = edge[i] ? 0xFF : 0;
        for (std::size_t c = 0; c < 3; ++c)
            sums[c][i] = static_cast<Sum>(sums[c][i] + (colours[3 * i + c] & keep));
        counted[i] = static_cast<Sum>(counted[i] + (keep & 1));
    }
}

// Draws a tile of an edge view's window, `picture`'s colours where `edges`
// is non-zero, with column sums of its edge pixels down each window row's
// picture rows in `Sum`, as drawViewTile does.
template <typename Sum>
void drawEdgeTileBySums(const cv::Mat& picture, const cv::Mat& edges,
                        const std::vector<int>& columns, const std::vector<int>& rows,
                        const cv::Rect& tile, cv::Mat& window)
{
    // Per picture column of the tile's span: the sums channel by channel,
    // and the count of edge pixels.
    const std::size_t spanStart = firstOf(columns, tile.x);
    const std::size_t span = firstOf(columns, tile.x + tile.width) - spanStart;
    std::vector<Sum> columnSums(4 * span);
    Sum* const sums[3] = {columnSums.data(), columnSums.data() + span,
                          columnSums.data() + 2 * span};
    Sum* const counted = columnSums.data() + 3 * span;
    for (int v = tile.y; v < tile.y + tile.height; ++v) {
        std::fill(columnSums.begin(), columnSums.end(), Sum{0});
        for (std::size_t row = firstOf(rows, v); row < firstOf(rows, v + 1); ++row) {
            const int y = static_cast<int>(row);
            addEdgeRow(picture.ptr<uchar>(y) + 3 * spanStart, edges.ptr<uchar>(y) + spanStart,
                       span, sums, counted);
        }
        cv::Vec3b* shown = window.ptr<cv::Vec3b>(v);
        for (int u = tile.x; u < tile.x + tile.width; ++u) {
            std::uint64_t total[3] = {0, 0, 0};
            std::uint64_t count = 0;
            for (std::size_t i = firstOf(columns, u) - spanStart;
                 i < firstOf(columns, u + 1) - spanStart; ++i) {
                for (std::size_t c = 0; c < 3; ++c)
                    total[c] += sums[c][i];
                count += counted[i];
            }
            shown[u] = count ? roundedMeans(total, count) : cv::Vec3b();
        }
    }
}

// The same where the tile's edge pixels are few: each window row adds its
// edge pixels' colours one by one into its window pixels' sums, found through
// `shownIn`, the window column of each picture column, and leaves runs of 16
// pixels without an edge unread.
void drawEdgeTileByPixels(const cv::Mat& picture, const cv::Mat& edges,
                          const std::vector<int>& columns, const std::vector<int>& rows,
                          const std::vector<int>& shownIn, const cv::Rect& tile,
                          cv::Mat& window)
{
    const std::size_t spanStart = firstOf(columns, tile.x);
    const std::size_t spanEnd = firstOf(columns, tile.x + tile.width);
    // Per window pixel of a row of the tile: the sums channel by channel,
    // and the count of edge pixels.
    std::vector<std::uint64_t> sums(4 * static_cast<std::size_t>(tile.width));
    for (int v = tile.y; v < tile.y + tile.height; ++v) {
        std::fill(sums.begin(), sums.end(), 0);
        for (std::size_t row = firstOf(rows, v); row < firstOf(rows, v + 1); ++row) {
            const uchar* edge = edges.ptr<uchar>(static_cast<int>(row));
            const uchar* colour = picture.ptr<uchar>(static_cast<int>(row));
            const auto add = [&](std::size_t i) {
                std::uint64_t* sum = &sums[4 * static_cast<std::size_t>(shownIn[i] - tile.x)];
                for (std::size_t c = 0; c < 3; ++c)
                    sum[c] += colour[3 * i + c];
                ++sum[3];
            };
            std::size_t i = spanStart;
#if CV_SIMD128
            for (; i + 16 <= spanEnd; i += 16) {
                const cv::v_uint8x16 onEdge = cv::v_load(edge + i) != cv::v_setzero_u8();
                std::size_t k = i;
                for (auto bits = static_cast<unsigned>(cv::v_signmask(onEdge)); bits;
                     bits >>= 1, ++k)
                    if (bits & 1)
                        add(k);
            }
#endif
            for (; i < spanEnd; ++i)
                if (edge[i])
                    add(i);
        }
        cv::Vec3b* shown = window.ptr<cv::Vec3b>(v);
        for (int u = tile.x; u < tile.x + tile.width; ++u) {
            const std::uint64_t* sum = &sums[4 * static_cast<std::size_t>(u - tile.x)];
            shown[u] = sum[3] ? roundedMeans(sum, sum[3]) : cv::Vec3b();
        }
    }
}

// Below 1:1. An edge view's tile with at most one edge pixel in this many is
// drawn edge pixel by edge pixel, which costs less there than column sums.
const std::size_t sparseEdgeRatio = 32;

template <typename Sum>
void drawZoomedOut(const cv::Mat& view, const cv::Mat& edges, const std::vector<int>& columns,
                   const std::vector<int>& rows, cv::Mat& window)
{
    std::vector<int> shownIn;
    if (!edges.empty()) {
        shownIn.resize(static_cast<std::size_t>(view.cols));
        for (int u = 0; u < window.cols; ++u)
            for (std::size_t i = firstOf(columns, u); i < firstOf(columns, u + 1); ++i)
                shownIn[i] = u;
    }
    forEachTile(window.size(), [&](const cv::Rect& tile) {
        if (edges.empty()) {
            drawViewTile<Sum>(view, columns, rows, tile, window);
            return;
        }
        // Judged by the picture rows of the tile's first row.
        const cv::Mat firstRowEdges =
            edges(cv::Range(rows[static_cast<std::size_t>(tile.y)],
                            rows[static_cast<std::size_t>(tile.y + 1)]),
                  cv::Range(columns[static_cast<std::size_t>(tile.x)],
                            columns[static_cast<std::size_t>(tile.x + tile.width)]));
        if (static_cast<std::size_t>(cv::countNonZero(firstRowEdges)) * sparseEdgeRatio <=
            firstRowEdges.total())
            drawEdgeTileByPixels(view, edges, columns, rows, shownIn, tile, window);
        else
            drawEdgeTileBySums<Sum>(view, edges, columns, rows, tile, window);
    });
}

void drawAnyRegion(const cv::Mat& view, const cv::Mat& edges, const ShownRegion& region,
                   cv::Mat& window)
{
    if (region.scale >= 1) {
        drawZoomedIn(view, edges, region, window);
        return;
    }
    const std::vector<int> columns =
        firstCovered(region.origin.x, region.scale, window.cols, view.cols);
    const std::vector<int> rows =
        firstCovered(region.origin.y, region.scale, window.rows, view.rows);
    int tallest = 0;
    for (std::size_t v = 0; v + 1 < rows.size(); ++v)
        tallest = std::max(tallest, rows[v + 1] - rows[v]);
    // Narrow sums add twice as many columns at once.
    if (tallest <= 0xFFFF / 0xFF)
        drawZoomedOut<std::uint16_t>(view, edges, columns, rows, window);
    else
        drawZoomedOut<std::uint32_t>(view, edges, columns, rows, window);
}

// Along one axis: the origin kept inside the picture.
double keptOrigin(double origin, double scale, int windowLength, int pictureLength)
{
    const double extent = windowLength / scale;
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
    const double scale = std::min(static_cast<double>(window.width) / picture.width,
                                  static_cast<double>(window.height) / picture.height);
    return keptInPicture({{0, 0}, scale}, picture, window);
}

double steppedScale(double scale, bool in, double smallest)
{
    double stepped = scale;
    if (in) {
        stepped = scale < 1 ? std::min(scale * zoomPerStep, 1.0) : largestZoom;
        for (const double whole : wholeScales)
            if (scale >= 1 && whole > scale) {
                stepped = whole;
                break;
            }
    } else if (scale <= 1) {
        stepped = scale / zoomPerStep;
    } else {
        stepped = 1;
        for (const double whole : wholeScales)
            if (whole < scale)
                stepped = whole;
    }
    return std::clamp(stepped, smallest, std::max(largestZoom, smallest));
}

ShownRegion zoomedRegion(const ShownRegion& region, cv::Size picture, cv::Size window,
                         cv::Point at, int steps)
{
    const double smallest = wholePicture(picture, window).scale;
    const cv::Point2d centre(at.x + 0.5, at.y + 0.5);
    ShownRegion zoomed = region;
    for (int step = 0; step != steps; step += steps > 0 ? 1 : -1) {
        const double scale = steppedScale(zoomed.scale, steps > 0, smallest);
        const cv::Point2d held = zoomed.origin + centre / zoomed.scale;
        zoomed = keptInPicture({held - centre / scale, scale}, picture, window);
    }
    return zoomed;
}

ShownRegion pannedRegion(const ShownRegion& atPress, cv::Size picture, cv::Size window,
                         cv::Point drag)
{
    const cv::Point2d moved(drag.x / atPress.scale, drag.y / atPress.scale);
    return keptInPicture({atPress.origin - moved, atPress.scale}, picture, window);
}

void drawRegion(const cv::Mat& view, const ShownRegion& region, cv::Mat& window)
{
    drawAnyRegion(view, cv::Mat(), region, window);
}

void drawEdgesRegion(const cv::Mat& picture, const cv::Mat& edges, const ShownRegion& region,
                     cv::Mat& window)
{
    drawAnyRegion(picture, edges, region, window);
}
