#include "canny_edges.h"

#include "tiles.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

// What each pixel is while the edges are found.
const uchar notEdge = 0;
const uchar weakEdge = 1;    // a maximum along its gradient above the low threshold
const uchar strongEdge = 2;  // one above the high threshold, or joined to one

// The gradient's direction, from tan(22.5°) in fixed point with 15 bits
// after the point: within 22.5° of the x axis where |dy| < tan(22.5°) |dx|,
// within 22.5° of the y axis where |dy| > tan(67.5°) |dx|, and tan(67.5°)
// is tan(22.5°) + 2.
const int tan22Fixed = 13573;
const int fixedShift = 15;

// |dx| + |dy| along row y into magnitude[0, cols), and 0 at magnitude[-1]
// and magnitude[cols]; 0 throughout for a row outside the picture.
void magnitudeRow(const cv::Mat& dx, const cv::Mat& dy, int y, int* magnitude)
{
    const int cols = dx.cols;
    magnitude[-1] = 0;
    magnitude[cols] = 0;
    if (y < 0 || y >= dx.rows) {
        std::fill(magnitude, magnitude + cols, 0);
        return;
    }
    const short* gx = dx.ptr<short>(y);
    const short* gy = dy.ptr<short>(y);
    int x = 0;
#if CV_SIMD128
    for (; x + 4 <= cols; x += 4)
        cv::v_store(magnitude + x,
                    cv::v_reinterpret_as_s32(cv::v_abs(cv::v_load_expand(gx + x)) +
                                             cv::v_abs(cv::v_load_expand(gy + x))));
#endif
    for (; x < cols; ++x)
        magnitude[x] = std::abs(gx[x]) + std::abs(gy[x]);
}

// One row's gradients and the magnitudes of it and of the rows on each side.
struct GradientRow {
    const short* gx;
    const short* gy;
    const int* above;
    const int* here;
    const int* below;
};

// The sector of a gradient (xs, ys): within 22.5° of the x axis where
// |ys| < tan(22.5°) |xs|, of the y axis where |ys| > tan(67.5°) |xs|, and
// otherwise a diagonal, the one of 45° where xs and ys have the same sign.
CannySector sectorOf(int xs, int ys)
{
    const int ax = std::abs(xs);
    const int ay = std::abs(ys) << fixedShift;
    const int tan22x = ax * tan22Fixed;
    if (ay < tan22x)
        return CannySector::degrees0;
    if (ay > tan22x + (ax << (fixedShift + 1)))
        return CannySector::degrees90;
    return (xs ^ ys) < 0 ? CannySector::degrees135 : CannySector::degrees45;
}

// The neighbours that a pixel is compared with in its sector, as offsets:
// along x and along y it must exceed the one before and at least equal the
// one after; along a diagonal it must exceed both.
struct Comparison {
    cv::Point before;
    cv::Point after;
    bool afterMayEqual;
};

Comparison comparisonIn(CannySector sector)
{
    switch (sector) {
    case CannySector::degrees0:
        return {{-1, 0}, {1, 0}, true};
    case CannySector::degrees90:
        return {{0, -1}, {0, 1}, true};
    case CannySector::degrees45:
        return {{-1, -1}, {1, 1}, false};
    case CannySector::degrees135:
        break;
    }
    return {{1, -1}, {-1, 1}, false};
}

// The magnitude at `offset` from pixel x of the row.
int magnitudeAt(const GradientRow& row, int x, cv::Point offset)
{
    const int* magnitudes = offset.y < 0 ? row.above : offset.y > 0 ? row.below : row.here;
    return magnitudes[x + offset.x];
}

// Pixel x of the row: not an edge at or below `low`, nor where a neighbour
// along its gradient is larger (comparisonIn).
uchar markOf(const GradientRow& row, int x, int low, int high)
{
    const int m = row.here[x];
    if (m <= low)
        return notEdge;
    const Comparison comparison = comparisonIn(sectorOf(row.gx[x], row.gy[x]));
    const int after = magnitudeAt(row, x, comparison.after);
    const bool maximum = m > magnitudeAt(row, x, comparison.before) &&
                         (comparison.afterMayEqual ? m >= after : m > after);
    if (!maximum)
        return notEdge;
    return m > high ? strongEdge : weakEdge;
}

// Marks a row into `marks`.
void markRow(const GradientRow& row, int cols, int low, int high, uchar* marks)
{
    int x = 0;
#if CV_SIMD128
    // Sixteen pixels at a time, as markOf does each; most of a picture is
    // at or below the low threshold, and a run of such pixels is not an edge.
    const cv::v_int32x4 lows = cv::v_setall_s32(low);
    const cv::v_int32x4 highs = cv::v_setall_s32(high);
    const cv::v_int32x4 tan22s = cv::v_setall_s32(tan22Fixed);
    const cv::v_int32x4 zeros = cv::v_setzero_s32();
    const cv::v_int32x4 ones = cv::v_setall_s32(1);
    const auto marksOf = [&](int at) {
        const cv::v_int32x4 m = cv::v_load(row.here + at);
        const cv::v_int32x4 xs = cv::v_load_expand(row.gx + at);
        const cv::v_int32x4 ys = cv::v_load_expand(row.gy + at);
        const cv::v_int32x4 ax = cv::v_reinterpret_as_s32(cv::v_abs(xs));
        const cv::v_int32x4 ay = cv::v_reinterpret_as_s32(cv::v_abs(ys)) << fixedShift;
        const cv::v_int32x4 tan22x = ax * tan22s;
        const cv::v_int32x4 alongX = ay < tan22x;
        const cv::v_int32x4 alongY = ay > tan22x + (ax << (fixedShift + 1));
        const cv::v_int32x4 maximumX =
            (m > cv::v_load(row.here + at - 1)) & (m >= cv::v_load(row.here + at + 1));
        const cv::v_int32x4 maximumY =
            (m > cv::v_load(row.above + at)) & (m >= cv::v_load(row.below + at));
        const cv::v_int32x4 maximumSameSigns =
            (m > cv::v_load(row.above + at - 1)) & (m > cv::v_load(row.below + at + 1));
        const cv::v_int32x4 maximumOtherSigns =
            (m > cv::v_load(row.above + at + 1)) & (m > cv::v_load(row.below + at - 1));
        const cv::v_int32x4 maximumDiagonal =
            cv::v_select((xs ^ ys) >= zeros, maximumSameSigns, maximumOtherSigns);
        const cv::v_int32x4 maximum =
            cv::v_select(alongX, maximumX, cv::v_select(alongY, maximumY, maximumDiagonal)) &
            (m > lows);
        return (maximum & ones) + (maximum & (m > highs) & ones);
    };
    for (; x + 16 <= cols; x += 16) {
        const cv::v_int32x4 above = cv::v_load(row.here + x) > lows;
        const cv::v_int32x4 aboveLow = above | (cv::v_load(row.here + x + 4) > lows) |
                                       (cv::v_load(row.here + x + 8) > lows) |
                                       (cv::v_load(row.here + x + 12) > lows);
        if (!cv::v_check_any(aboveLow)) {
            cv::v_store(marks + x, cv::v_setzero_u8());
            continue;
        }
        cv::v_store(marks + x, cv::v_pack_u(cv::v_pack(marksOf(x), marksOf(x + 4)),
                                            cv::v_pack(marksOf(x + 8), marksOf(x + 12))));
    }
#endif
    for (; x < cols; ++x)
        marks[x] = markOf(row, x, low, high);
}

// Makes every weak pixel joined to the strong pixels on `stack` through
// their 8 neighbours strong, within rows [top, bottom).
void follow(cv::Mat& marks, std::vector<cv::Point>& stack, int top, int bottom)
{
    const int lastColumn = marks.cols - 1;
    while (!stack.empty()) {
        const cv::Point p = stack.back();
        stack.pop_back();
        const int left = std::max(p.x - 1, 0);
        const int right = std::min(p.x + 1, lastColumn);
        for (int y = std::max(p.y - 1, top); y <= std::min(p.y + 1, bottom - 1); ++y) {
            uchar* row = marks.ptr<uchar>(y);
            for (int x = left; x <= right; ++x)
                if (row[x] == weakEdge) {
                    row[x] = strongEdge;
                    stack.push_back({x, y});
                }
        }
    }
}

// Calls `visit(x)` for each weak pixel of `row`, `cols` long; runs of 16
// pixels without one cost one test.
template <typename Visit>
void forEachWeak(const uchar* row, int cols, const Visit& visit)
{
    int x = 0;
#if CV_SIMD128
    for (; x + 16 <= cols; x += 16)
        if (cv::v_check_any(cv::v_load(row + x) == cv::v_setall_u8(weakEdge)))
            for (int at = x; at < x + 16; ++at)
                if (row[at] == weakEdge)
                    visit(at);
#endif
    for (; x < cols; ++x)
        if (row[x] == weakEdge)
            visit(x);
}

// Whether `row` is strong at x - 1, x or x + 1.
bool strongAround(const uchar* row, int x, int lastColumn)
{
    return (x > 0 && row[x - 1] == strongEdge) || row[x] == strongEdge ||
           (x < lastColumn && row[x + 1] == strongEdge);
}

// Makes each weak pixel of row y strong that has a strong neighbour in the
// rows `others` (null where there is none to look at), and adds it to `stack`.
void joinWeak(cv::Mat& marks, int y, std::initializer_list<const uchar*> others,
              std::vector<cv::Point>& stack)
{
    uchar* row = marks.ptr<uchar>(y);
    const int lastColumn = marks.cols - 1;
    forEachWeak(row, marks.cols, [&](int x) {
        for (const uchar* other : others)
            if (other && strongAround(other, x, lastColumn)) {
                row[x] = strongEdge;
                stack.push_back({x, y});
                return;
            }
    });
}

}  // namespace

void findCannyEdges(const cv::Mat& dx, const cv::Mat& dy, int lowThreshold, int highThreshold,
                    cv::Mat& edges)
{
    edges.create(dx.size(), CV_8UC1);
    const int rows = dx.rows;
    const int cols = dx.cols;
    const int bandCount = std::clamp(4 * cv::getNumThreads(), 1, std::max(rows, 1));
    const auto topOf = [&](int band) { return band * rows / bandCount; };

    // Each band marks its rows, then follows its edges as far as its rows
    // go, in parallel: a band writes its own rows only.
    cv::parallel_for_(cv::Range(0, bandCount), [&](const cv::Range& bands) {
        std::vector<int> magnitudes(3 * (static_cast<std::size_t>(cols) + 2));
        std::vector<cv::Point> stack;
        for (int band = bands.start; band < bands.end; ++band) {
            const int top = topOf(band);
            const int bottom = topOf(band + 1);
            int* magnitude[3] = {magnitudes.data() + 1, magnitudes.data() + cols + 3,
                                 magnitudes.data() + 2 * cols + 5};
            magnitudeRow(dx, dy, top - 1, magnitude[0]);
            magnitudeRow(dx, dy, top, magnitude[1]);
            // Edges spread from strong pixels through weak ones only: the
            // weak pixels next to a strong one start them, looked for in each
            // row once the rows on both sides are marked.
            const auto join = [&](int y) {
                joinWeak(edges, y,
                         {y > top ? edges.ptr<uchar>(y - 1) : nullptr, edges.ptr<uchar>(y),
                          y + 1 < bottom ? edges.ptr<uchar>(y + 1) : nullptr},
                         stack);
            };
            for (int y = top; y < bottom; ++y) {
                magnitudeRow(dx, dy, y + 1, magnitude[2]);
                const GradientRow row{dx.ptr<short>(y), dy.ptr<short>(y), magnitude[0],
                                      magnitude[1], magnitude[2]};
                markRow(row, cols, lowThreshold, highThreshold, edges.ptr<uchar>(y));
                std::rotate(magnitude, magnitude + 1, magnitude + 3);
                if (y > top)
                    join(y - 1);
            }
            join(bottom - 1);
            follow(edges, stack, top, bottom);
        }
    });

    // Then across the bands' borders, on one thread: the weak pixels next to
    // a strong one over a border, and everything weak joined to them.
    std::vector<cv::Point> stack;
    for (int band = 1; band < bandCount; ++band) {
        const int top = topOf(band);
        joinWeak(edges, top, {edges.ptr<uchar>(top - 1)}, stack);
        joinWeak(edges, top - 1, {edges.ptr<uchar>(top)}, stack);
    }
    follow(edges, stack, 0, rows);

    forEachTile(edges.size(), [&](const cv::Rect& tile) {
        cv::Mat marks = edges(tile);
        cv::compare(marks, strongEdge, marks, cv::CMP_EQ);
    });
}

CannyVerdict cannyVerdictAt(const cv::Mat& dx, const cv::Mat& dy, int lowThreshold,
                            int highThreshold, const cv::Mat& edges, cv::Point at)
{
    // The magnitudes of the 3×3 neighbourhood, 0 outside the picture as
    // findCannyEdges has them, as three rows around column 1.
    int magnitudes[3][3] = {};
    for (int j = 0; j < 3; ++j) {
        const int y = at.y + j - 1;
        for (int i = 0; i < 3; ++i) {
            const int x = at.x + i - 1;
            if (y >= 0 && y < dx.rows && x >= 0 && x < dx.cols)
                magnitudes[j][i] =
                    std::abs(dx.at<short>(y, x)) + std::abs(dy.at<short>(y, x));
        }
    }
    const short gx[3] = {0, dx.at<short>(at), 0};
    const short gy[3] = {0, dy.at<short>(at), 0};
    const GradientRow row{gx, gy, magnitudes[0], magnitudes[1], magnitudes[2]};
    const int x = 1;

    CannyVerdict verdict;
    verdict.magnitude = row.here[x];
    verdict.sector = sectorOf(gx[x], gy[x]);
    const uchar mark = markOf(row, x, lowThreshold, highThreshold);
    if (verdict.magnitude <= lowThreshold) {
        verdict.kind = CannyVerdict::belowLow;
    } else if (mark == notEdge) {
        // Not a maximum: the neighbour before suppresses it where it is at
        // least as large, otherwise the one after does.
        const Comparison comparison = comparisonIn(verdict.sector);
        const int before = magnitudeAt(row, x, comparison.before);
        const bool byBefore = before >= verdict.magnitude;
        verdict.kind = CannyVerdict::suppressed;
        verdict.suppressor = at + (byBefore ? comparison.before : comparison.after);
        verdict.suppressorMagnitude = byBefore ? before : magnitudeAt(row, x, comparison.after);
    } else if (mark == strongEdge) {
        verdict.kind = CannyVerdict::strong;
    } else {
        verdict.kind = edges.at<uchar>(at) ? CannyVerdict::weakKept : CannyVerdict::weakDropped;
    }
    return verdict;
}
