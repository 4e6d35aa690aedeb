#include "pointer.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

const int crosshairGap = 2;  // from the shown pixel to where an arm starts
const int crosshairArm = 5;

// The picture column (or row) that window column `u` shows, zoomed in.
int shownAt(double origin, double scale, int u)
{
    return static_cast<int>(pixelShownAt(origin, scale, u));
}

// The window columns [first, end) whose centres picture column `i` holds,
// at a scale of 1 or more.
std::pair<int, int> blockOf(double origin, double scale, int i)
{
    int first = static_cast<int>(std::floor((i - origin) * scale)) - 1;
    while (shownAt(origin, scale, first) >= i)
        --first;
    while (shownAt(origin, scale, first) < i)
        ++first;
    int end = first;
    while (shownAt(origin, scale, end) == i)
        ++end;
    return {first, end};
}

// The window column that summarises picture column `i`, zoomed out.
int summarisedAt(double origin, double scale, int i)
{
    return static_cast<int>(pixelSummarisedAt(origin, scale, i));
}

// The picture columns that window column `u` summarises, zoomed out, within
// [0, length): [first, end).
std::pair<int, int> summarisedBy(double origin, double scale, int u, int near, int length)
{
    const int reach = static_cast<int>(std::ceil(1 / scale)) + 1;
    int first = std::max(0, near - reach);
    int end = first;
    for (int i = first; i < std::min(length, near + reach + 1); ++i) {
        if (summarisedAt(origin, scale, i) != u)
            continue;
        if (end == first)
            first = i;
        end = i + 1;
    }
    return {first, end};
}

std::string colourText(const cv::Vec3b& pixel)
{
    char text[40];
    std::snprintf(text, sizeof text, "B %d G %d R %d", pixel[0], pixel[1], pixel[2]);
    return text;
}

// The mean that a window pixel covering `block` draws: per channel
// (sum + n / 2) / n of its n pixels, of its edge pixels alone in an edge
// view, and black where it has none.
cv::Vec3b blockMean(const cv::Mat& view, const cv::Mat& edges, const cv::Rect& block)
{
    std::uint64_t totals[3] = {};
    std::uint64_t count = 0;
    for (int y = block.y; y < block.y + block.height; ++y)
        for (int x = block.x; x < block.x + block.width; ++x)
            if (edges.empty() || edges.at<uchar>(y, x)) {
                const cv::Vec3b& pixel = view.at<cv::Vec3b>(y, x);
                for (int c = 0; c < 3; ++c)
                    totals[c] += pixel[c];
                ++count;
            }
    return count ? roundedMeans(totals, count) : cv::Vec3b();
}

// A number with one decimal, or as many more as keep a number that is not
// whole from reading as one, and no trailing zeros: "6.6", "4", "1.04".
std::string shortNumber(double value)
{
    const int mostDecimals = 6;
    std::string number;
    for (int decimals = 1; decimals <= mostDecimals; ++decimals) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        number = text;
        while (number.back() == '0')
            number.pop_back();
        if (number.back() == '.')
            number.pop_back();
        if (number.find('.') != std::string::npos || value == std::round(value))
            break;
    }
    return number;
}

}  // namespace

cv::Point pixelUnder(const ShownRegion& region, cv::Point at)
{
    return {shownAt(region.origin.x, region.scale, at.x),
            shownAt(region.origin.y, region.scale, at.y)};
}

cv::Rect windowPixelsOf(const ShownRegion& region, cv::Point pixel, cv::Size window)
{
    cv::Rect shown;
    if (region.scale >= 1) {
        const auto [left, right] = blockOf(region.origin.x, region.scale, pixel.x);
        const auto [top, bottom] = blockOf(region.origin.y, region.scale, pixel.y);
        shown = cv::Rect(left, top, right - left, bottom - top);
    } else {
        shown = cv::Rect(summarisedAt(region.origin.x, region.scale, pixel.x),
                         summarisedAt(region.origin.y, region.scale, pixel.y), 1, 1);
    }
    return (shown & cv::Rect(cv::Point(0, 0), window)).empty() ? cv::Rect() : shown;
}

cv::Rect drawPointerMark(cv::Mat& image, cv::Rect shownPixels, double scale)
{
    const cv::Scalar black(0, 0, 0);
    const cv::Scalar white(255, 255, 255);
    cv::Rect drawn;
    if (scale >= outlinedFromScale) {
        const cv::Rect inner(shownPixels.x - 1, shownPixels.y - 1, shownPixels.width + 2,
                             shownPixels.height + 2);
        const cv::Rect outer(inner.x - 1, inner.y - 1, inner.width + 2, inner.height + 2);
        cv::rectangle(image, inner, black, 1, cv::LINE_4);
        cv::rectangle(image, outer, white, 1, cv::LINE_4);
        drawn = outer;
    } else {
        const cv::Point centre(shownPixels.x + shownPixels.width / 2,
                               shownPixels.y + shownPixels.height / 2);
        const int near = crosshairGap;
        const int far = crosshairGap + crosshairArm - 1;
        for (const cv::Point along : {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1),
                                      cv::Point(0, -1)}) {
            const cv::Point across(along.y, along.x);
            const cv::Point start = centre + near * along;
            const cv::Point end = centre + far * along;
            cv::line(image, start + across, end + across, black, 1, cv::LINE_4);
            cv::line(image, start - across, end - across, black, 1, cv::LINE_4);
            cv::line(image, start, end, white, 1, cv::LINE_4);
        }
        drawn = cv::Rect(centre.x - far, centre.y - far, 2 * far + 1, 2 * far + 1);
    }
    return drawn & cv::Rect(0, 0, image.cols, image.rows);
}

std::string zoomText(double scale)
{
    return scale >= 1 ? shortNumber(scale) + ":1" : "1:" + shortNumber(1 / scale);
}

std::string pointerReadout(const cv::Mat& view, const cv::Mat& edges, ReasonsAt reasons,
                           const cv::Mat& shown, const ShownRegion& region, cv::Point pixel)
{
    std::string value;
    if (region.scale >= 1) {
        const cv::Vec3b colour = view.at<cv::Vec3b>(pixel);
        if (edges.empty())
            value = colourText(colour);
        else
            value = edges.at<uchar>(pixel) ? "edge " + colourText(colour) : "no edge";
        if (reasons)
            value += "; " + reasons(pixel);
    } else {
        const cv::Point at(summarisedAt(region.origin.x, region.scale, pixel.x),
                           summarisedAt(region.origin.y, region.scale, pixel.y));
        const auto [left, right] =
            summarisedBy(region.origin.x, region.scale, at.x, pixel.x, view.cols);
        const auto [top, bottom] =
            summarisedBy(region.origin.y, region.scale, at.y, pixel.y, view.rows);
        const int covered = (right - left) * (bottom - top);
        // A window smaller than the one the pointer is in may not show the
        // pixel: its mean is then the one that it would draw.
        const std::string mean = colourText(
            cv::Rect(0, 0, shown.cols, shown.rows).contains(at)
                ? shown.at<cv::Vec3b>(at)
                : blockMean(view, edges, cv::Rect(left, top, right - left, bottom - top)));
        if (edges.empty()) {
            value = "mean of " + std::to_string(covered) + ": " + mean;
        } else {
            const int edgePixels = cv::countNonZero(edges(cv::Range(top, bottom),
                                                          cv::Range(left, right)));
            value = edgePixels == 0 ? "no edge in " + std::to_string(covered)
                                    : std::to_string(edgePixels) +
                                          (edgePixels == 1 ? " edge of " : " edges of ") +
                                          std::to_string(covered) + ", mean " + mean;
        }
    }
    return value + "  at " + std::to_string(pixel.x) + ", " + std::to_string(pixel.y) + "  " +
           zoomText(region.scale);
}
