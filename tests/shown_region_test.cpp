// The region the windows show: the mapping from window pixels to picture
// pixels, the reductions below 1:1, and the zoom and pan limits.
#include "display/shown_region.h"
#include "fixtures/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The zoom's ladder as a user meets it: below 1:1 each wheel step is 1.25x;
// from 1:1 on the scale takes whole values alone, up to 32.
const double stepBelowOneToOne = 1.25;
const std::vector<double> wholeScaleLadder = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32};
const double mostZoom = 32;

// What a window shows, straight from the mapping: zoomed in, each window
// pixel looks up the picture pixel under its centre; zoomed out, each
// picture pixel is added to the window pixel under its own centre.
// Only where `edges` is non-zero, when it is given.
cv::Mat expectedWindow(const cv::Mat& view, const cv::Mat& edges, const ShownRegion& region,
                       cv::Size window)
{
    cv::Mat shown(window, CV_8UC3, cv::Scalar::all(0));
    const double s = region.scale;
    if (s >= 1) {
        for (int v = 0; v < window.height; ++v)
            for (int u = 0; u < window.width; ++u) {
                const double i = std::floor(region.origin.x + (u + 0.5) / s);
                const double j = std::floor(region.origin.y + (v + 0.5) / s);
                if (i >= 0 && j >= 0 && i < view.cols && j < view.rows &&
                    (edges.empty() || edges.at<uchar>(int(j), int(i))))
                    shown.at<cv::Vec3b>(v, u) = view.at<cv::Vec3b>(int(j), int(i));
            }
        return shown;
    }
    const auto pixels = static_cast<size_t>(window.area());
    std::vector<double> sums(pixels * 3), counts(pixels);
    for (int j = 0; j < view.rows; ++j)
        for (int i = 0; i < view.cols; ++i) {
            const double u = std::floor((i + 0.5 - region.origin.x) * s);
            const double v = std::floor((j + 0.5 - region.origin.y) * s);
            if (u < 0 || v < 0 || u >= window.width || v >= window.height)
                continue;
            const cv::Vec3b pixel = view.at<cv::Vec3b>(j, i);
            if (!edges.empty() && !edges.at<uchar>(j, i))
                continue;
            const auto at = static_cast<size_t>(v * window.width + u);
            counts[at] += 1;
            for (size_t c = 0; c < 3; ++c)
                sums[3 * at + c] += pixel[int(c)];
        }
    for (int v = 0; v < window.height; ++v)
        for (int u = 0; u < window.width; ++u) {
            const auto at = static_cast<size_t>(v * window.width + u);
            if (counts[at] == 0)
                continue;
            for (size_t c = 0; c < 3; ++c)
                shown.at<cv::Vec3b>(v, u)[int(c)] =
                    uchar(std::floor((sums[3 * at + c] + std::floor(counts[at] / 2)) / counts[at]));
        }
    return shown;
}

// Edges as Canny marks them, 255 on an edge and 0 elsewhere, at random in
// `percent` of the pixels.
cv::Mat randomEdges(cv::Size size, uint64_t seed, int percent)
{
    cv::Mat draw(size, CV_8UC1);
    cv::RNG(seed).fill(draw, cv::RNG::UNIFORM, 0, 100);
    return draw < percent;
}

TEST(DrawRegion, EveryWindowPixelIsWhatTheMappingGives)
{
    struct Case {
        const char* name;
        cv::Size picture;
        cv::Size window;
        ShownRegion region;  // as given, or the whole picture with scale 0
    };
    const Case cases[] = {
        {"1x1 whole", {1, 1}, {1, 1}, {{0, 0}, 0}},
        {"1x1 at 32", {1, 1}, {1, 1}, {{0, 0}, 32}},
        {"1x1 in a larger window", {1, 1}, {5, 3}, {{0, 0}, 0}},
        {"strip whole", {20000, 20}, {944, 1}, {{0, 0}, 0}},
        {"strip zoomed in", {20000, 20}, {944, 1}, {{12345.25, 3.5}, 7.3}},
        {"photo whole", {4000, 3000}, {602, 452}, {{0, 0}, 0}},
        {"photo just below 1", {4000, 3000}, {602, 452}, {{1003.7, 2011.2}, 0.999}},
        {"photo just above 1", {4000, 3000}, {602, 452}, {{1003.7, 2011.2}, 1.001}},
        {"photo at 1, fractional origin", {4000, 3000}, {602, 452}, {{0.5, 0.25}, 1}},
        {"photo at 32", {4000, 3000}, {602, 452}, {{3990.1, 2990.6}, 32}},
        {"bundled whole, 1:1", {600, 400}, {600, 400}, {{0, 0}, 0}},
        {"bundled at a third", {600, 400}, {600, 400}, {{-300, -200}, 1.0 / 3}},
        {"small, centred and enlarged", {7, 5}, {20, 9}, {{0, 0}, 0}},
    };
    for (const Case& c : cases) {
        const ShownRegion region =
            c.region.scale == 0 ? wholePicture(c.picture, c.window) : c.region;
        // Black pixels on edges count as edges: a black picture has them too.
        cv::Mat view = randomPicture(c.picture, 7);
        view.setTo(cv::Scalar::all(0), randomEdges(c.picture, 8, 7));
        cv::Mat shown(c.window, CV_8UC3, cv::Scalar::all(99));
        drawRegion(view, region, shown);
        EXPECT_TRUE(equalImages(shown, expectedWindow(view, cv::Mat(), region, c.window)))
            << c.name;
        // Edges few enough to be added one by one, and too many for that.
        for (const int percent : {1, 7, 60}) {
            const cv::Mat edges = randomEdges(c.picture, 9, percent);
            shown.setTo(cv::Scalar::all(99));
            drawEdgesRegion(view, edges, region, shown);
            EXPECT_TRUE(equalImages(shown, expectedWindow(view, edges, region, c.window)))
                << c.name << ", edges in " << percent << " %";
        }
    }
}

TEST(DrawRegion, BelowOneToOneNoEdgeIsLost)
{
    // Single edge pixels far apart in a large picture whose colour is 1 in
    // red and black elsewhere.
    const cv::Size picture(6000, 4000);
    cv::Mat view = uniformPicture(picture, {0, 0, 1});
    cv::Mat edges(picture, CV_8UC1, cv::Scalar::all(0));
    int edgeCount = 0;
    for (int y = 3; y < picture.height; y += 97)
        for (int x = 5; x < picture.width; x += 89, ++edgeCount)
            edges.at<uchar>(y, x) = 255;
    const cv::Size window(678, 452);
    cv::Mat shown(window, CV_8UC3);
    drawEdgesRegion(view, edges, wholePicture(picture, window), shown);
    int shownEdges = 0;
    for (int v = 0; v < window.height; ++v)
        for (int u = 0; u < window.width; ++u) {
            const cv::Vec3b pixel = shown.at<cv::Vec3b>(v, u);
            if (pixel == cv::Vec3b())
                continue;
            ++shownEdges;
            ASSERT_EQ(pixel[2], 1) << "not an edge pixel's own colour at " << u << ", " << v;
        }
    EXPECT_EQ(shownEdges, edgeCount);
}

TEST(Regions, WholePictureIsCentredAndEveryPictureColumnAndRowShown)
{
    struct Case {
        cv::Size picture, window;
    };
    const Case cases[] = {{{1, 1}, {1, 1}},     {{600, 400}, {600, 400}}, {{4000, 3000}, {602, 452}},
                          {{6000, 4000}, {678, 452}}, {{20000, 20}, {944, 1}}, {{7, 5}, {20, 9}}};
    for (const Case& c : cases) {
        const ShownRegion whole = wholePicture(c.picture, c.window);
        EXPECT_DOUBLE_EQ(whole.scale, std::min(double(c.window.width) / c.picture.width,
                                               double(c.window.height) / c.picture.height));
        // The middle of the window shows the middle of the picture.
        EXPECT_NEAR(whole.origin.x + c.window.width / 2.0 / whole.scale, c.picture.width / 2.0,
                    1e-6);
        EXPECT_NEAR(whole.origin.y + c.window.height / 2.0 / whole.scale, c.picture.height / 2.0,
                    1e-6);
        // Every picture pixel counts: a uniform view shows uniformly.
        const cv::Mat view = uniformPicture(c.picture, {10, 20, 30});
        cv::Mat shown(c.window, CV_8UC3);
        drawRegion(view, whole, shown);
        const cv::Mat lit = shown.reshape(1) != 0;
        EXPECT_GT(cv::countNonZero(lit), 0) << c.picture;
        if (c.window.width * c.picture.height == c.window.height * c.picture.width) {
            EXPECT_TRUE(equalImages(shown, uniformPicture(c.window, {10, 20, 30}))) << c.picture;
        }
    }
}

TEST(Regions, ZoomHoldsThePointUnderTheCursorWithinItsLimits)
{
    const cv::Size picture(4000, 3000), window(602, 452);
    const ShownRegion whole = wholePicture(picture, window);
    const cv::Point at(301, 200);
    const auto pointAt = [&](const ShownRegion& region) {
        return region.origin + cv::Point2d(at.x + 0.5, at.y + 0.5) / region.scale;
    };
    ShownRegion region = whole;
    for (int step = 1; step <= 8; ++step) {
        const ShownRegion next = zoomedRegion(region, picture, window, at, 1);
        EXPECT_DOUBLE_EQ(next.scale, region.scale * stepBelowOneToOne);
        EXPECT_NEAR(cv::norm(pointAt(next) - pointAt(region)), 0, 1e-9) << "step " << step;
        region = next;
    }
    // In as far as it goes, then out as far: 32 at most, the whole picture at least.
    region = zoomedRegion(region, picture, window, at, 100);
    EXPECT_EQ(region.scale, mostZoom);
    region = zoomedRegion(region, picture, window, {0, 0}, -100);
    EXPECT_EQ(region.scale, whole.scale);
    EXPECT_EQ(region.origin, whole.origin);
    // Zooming out from the whole picture changes nothing.
    region = zoomedRegion(whole, picture, window, at, -1);
    EXPECT_EQ(region.scale, whole.scale);
    EXPECT_EQ(region.origin, whole.origin);
    // Zooming out at the far corner of a region at the picture's far corner
    // would show beyond the picture: the region stops at its edges instead.
    const ShownRegion corner =
        keptInPicture({{1e9, 1e9}, 2}, picture, window);
    EXPECT_EQ(corner.origin, cv::Point2d(4000 - 301, 3000 - 226));
    region = zoomedRegion(corner, picture, window, {0, 0}, -1);
    EXPECT_DOUBLE_EQ(region.scale, 1);
    EXPECT_DOUBLE_EQ(region.origin.x + window.width / region.scale, picture.width);
    EXPECT_DOUBLE_EQ(region.origin.y + window.height / region.scale, picture.height);
    // A picture smaller than its window zooms from 1 and keeps its middle.
    const ShownRegion small = zoomedRegion(wholePicture({1, 1}, {1, 1}), {1, 1}, {1, 1}, {0, 0}, 3);
    EXPECT_DOUBLE_EQ(small.scale, 4);
    EXPECT_DOUBLE_EQ(small.origin.x, (1 - 1 / small.scale) / 2);
}

// Zooming in from the whole picture: steps of 1.25 below 1:1, one that lands
// on 1:1, then the whole scales to 32; zooming out walks them back to 1:1,
// then down by 1.25 a step to the whole picture. The picture point under the
// cursor stays under it wherever the region need not stop at an edge.
TEST(Regions, WheelStepsLandOnOneToOneAndClimbTheWholeScales)
{
    struct Case {
        cv::Size picture, window;
        cv::Point at;
    };
    const Case cases[] = {
        {{600, 400}, {600, 400}, {300, 200}},      // starts at 1:1
        {{640, 480}, {602, 452}, {301, 226}},      // just below 1:1
        {{1920, 1080}, {943, 530}, {10, 500}},
        {{4000, 3000}, {943, 707}, {471, 353}},
        {{6000, 4000}, {943, 628}, {900, 20}},
        {{24, 16}, {600, 400}, {300, 200}},        // starts above 1:1, at 25
    };
    const std::vector<double>& ladder = wholeScaleLadder;
    for (const Case& c : cases) {
        const ShownRegion whole = wholePicture(c.picture, c.window);
        std::vector<double> in{whole.scale};
        ShownRegion region = whole;
        while (region.scale < mostZoom) {
            const ShownRegion next = zoomedRegion(region, c.picture, c.window, c.at, 1);
            ASSERT_GT(next.scale, region.scale) << c.picture;
            if (whole.scale <= 1 && next.scale < 1) {
                EXPECT_DOUBLE_EQ(next.scale, region.scale * stepBelowOneToOne) << c.picture;
            }
            const cv::Point2d centre(c.at.x + 0.5, c.at.y + 0.5);
            const cv::Point2d held = region.origin + centre / region.scale;
            const ShownRegion free = {held - centre / next.scale, next.scale};
            if (keptInPicture(free, c.picture, c.window).origin == free.origin) {
                EXPECT_NEAR(cv::norm(next.origin + centre / next.scale - held), 0, 1e-9)
                    << c.picture << " at " << next.scale;
            }
            in.push_back(next.scale);
            region = next;
        }
        const auto one = std::find(in.begin(), in.end(), 1.0);
        if (whole.scale <= 1) {
            ASSERT_NE(one, in.end()) << c.picture << ": 1:1 never reached";
            EXPECT_EQ(std::vector<double>(one, in.end()), ladder) << c.picture;
        } else {
            EXPECT_EQ(in, (std::vector<double>{25, 32})) << c.picture;
        }
        std::vector<double> out{region.scale};
        while (region.scale > whole.scale) {
            region = zoomedRegion(region, c.picture, c.window, c.at, -1);
            out.push_back(region.scale);
        }
        std::vector<double> expectedOut(in.rbegin(), in.rend());
        if (whole.scale < 1) {
            expectedOut = std::vector<double>(ladder.rbegin(), ladder.rend());
            for (double scale = 1 / stepBelowOneToOne; scale > whole.scale;
                 scale /= stepBelowOneToOne)
                expectedOut.push_back(scale);
            expectedOut.push_back(whole.scale);
        }
        EXPECT_EQ(out, expectedOut) << c.picture;
        EXPECT_EQ(region.origin, whole.origin) << c.picture;
    }
}

TEST(Regions, PanMovesByTheDragInPicturePixelsAndStopsAtTheEdges)
{
    const cv::Size picture(4000, 3000), window(602, 452);
    const ShownRegion zoomed{{1000, 1000}, 2};
    const ShownRegion moved = pannedRegion(zoomed, picture, window, {-30, 41});
    EXPECT_EQ(moved.origin, cv::Point2d(1015, 979.5));
    EXPECT_EQ(moved.scale, 2);
    EXPECT_EQ(pannedRegion(zoomed, picture, window, {100000, 100000}).origin, cv::Point2d(0, 0));
    EXPECT_EQ(pannedRegion(zoomed, picture, window, {-100000, -100000}).origin,
              cv::Point2d(4000 - 301, 3000 - 226));
    // The whole picture does not move.
    const ShownRegion whole = wholePicture(picture, window);
    EXPECT_EQ(pannedRegion(whole, picture, window, {50, -50}).origin, whole.origin);
}

}  // namespace
