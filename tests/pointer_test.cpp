// The pointer's pixel, its mark and the readout, against the mapping itself.
#include "display/pointer.h"
#include "display/shown_region.h"
#include "fixtures/pictures.h"

#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <string>

namespace {

struct Case {
    const char* name;
    cv::Size picture, window;
    ShownRegion region;
};

const Case cases[] = {
    {"zoomed out", {4000, 3000}, {602, 452}, {{0, 0}, 0.1505}},
    {"just below 1:1", {640, 480}, {602, 452}, {{17.25, 13.5}, 0.94}},
    {"1:1", {600, 400}, {600, 400}, {{0, 0}, 1}},
    {"3:1, fractional origin", {600, 400}, {600, 400}, {{100.4, 50.7}, 3}},
    {"8:1", {4000, 3000}, {602, 452}, {{1999.93, 1500.06}, 8}},
    {"32:1 at the far corner", {4000, 3000}, {602, 452},
     {{4000 - 602 / 32.0, 3000 - 452 / 32.0}, 32}},
};

// The window pixels that show picture pixel `p`, straight from the mapping.
cv::Rect mappedPixelsOf(const ShownRegion& r, cv::Point p, cv::Size window)
{
    cv::Rect found;
    for (int v = -40; v < window.height + 40; ++v)
        for (int u = -40; u < window.width + 40; ++u) {
            const bool shows =
                r.scale >= 1
                    ? std::floor(r.origin.x + (u + 0.5) / r.scale) == p.x &&
                          std::floor(r.origin.y + (v + 0.5) / r.scale) == p.y
                    : std::floor((p.x + 0.5 - r.origin.x) * r.scale) == u &&
                          std::floor((p.y + 0.5 - r.origin.y) * r.scale) == v;
            if (shows)
                found = found.empty() ? cv::Rect(u, v, 1, 1) : found | cv::Rect(u, v, 1, 1);
        }
    return found;
}

TEST(Pointer, MarksThePixelUnderItWhereTheMappingShowsIt)
{
    for (const Case& c : cases) {
        for (const cv::Point at : {cv::Point(0, 0), cv::Point(c.window.width / 2, 7),
                                   cv::Point(c.window.width - 1, c.window.height - 1)}) {
            // The picture pixel's square holds the point at the window pixel's centre.
            const cv::Point pixel = pixelUnder(c.region, at);
            const cv::Point2d centre =
                c.region.origin + cv::Point2d(at.x + 0.5, at.y + 0.5) / c.region.scale;
            EXPECT_TRUE(pixel.x <= centre.x && centre.x < pixel.x + 1 && pixel.y <= centre.y &&
                        centre.y < pixel.y + 1)
                << c.name << ": " << pixel << " for " << centre;
            const cv::Rect shown = windowPixelsOf(c.region, pixel, c.window);
            EXPECT_EQ(shown, mappedPixelsOf(c.region, pixel, c.window)) << c.name << " " << at;
            if (c.region.scale >= 1) {
                EXPECT_TRUE(shown.contains(at)) << c.name << " " << at;
                EXPECT_EQ(shown.width, static_cast<int>(std::round(c.region.scale)))
                    << c.name << ": a whole block";
            }

            // The mark changes only what it says it does, inside the window.
            cv::Mat image(c.window, CV_8UC3, cv::Scalar(90, 90, 90));
            const cv::Rect drawn = drawPointerMark(image, shown, c.region.scale);
            cv::Mat changed = image != cv::Scalar(90, 90, 90);
            cv::Mat outside = cv::Mat::ones(c.window, CV_8U);
            outside(drawn).setTo(0);
            cv::cvtColor(changed, changed, cv::COLOR_BGR2GRAY);
            EXPECT_GT(cv::countNonZero(changed), 0) << c.name << " " << at;
            EXPECT_EQ(cv::countNonZero(changed & outside), 0) << c.name << " " << at;
            // The shown pixels themselves keep their colour.
            const cv::Rect inside = shown & cv::Rect(cv::Point(0, 0), c.window);
            EXPECT_EQ(cv::countNonZero(changed(inside)), 0) << c.name << " " << at;
        }
    }
    // A pixel that no window pixel shows has no mark.
    EXPECT_TRUE(windowPixelsOf({{100, 100}, 4}, {10, 10}, {50, 50}).empty());
}

TEST(Pointer, ZoomReadsAsWindowToPicturePixels)
{
    const std::pair<double, std::string> zooms[] = {
        {1, "1:1"}, {4, "4:1"}, {32, "32:1"}, {50.0 / 3, "16.7:1"},
        {0.8, "1:1.2"}, {0.5, "1:2"}, {0.15, "1:6.7"},
        // Near a whole scale, enough decimals that it reads as none.
        {602.0 / 640, "1:1.1"}, {0.96, "1:1.04"}, {1.0 / 1.004, "1:1.004"},
        {2.01, "2.01:1"}, {0.4999, "1:2.0004"}};
    for (const auto& [scale, text] : zooms)
        EXPECT_EQ(zoomText(scale), text) << scale;
}

// Every step of the wheel from the whole picture in, in windows of many
// sizes, reads as a zoom of its own, and only 1:1 reads "1:1".
TEST(Pointer, NoTwoStepsOfTheZoomReadTheSame)
{
    const cv::Size picture(640, 480);
    for (int width = 100; width <= 1400; width += 3) {
        const cv::Size window(width, width * 3 / 4);
        ShownRegion region = wholePicture(picture, window);
        std::map<std::string, double> read;
        for (int step = 0; step < 40; ++step) {
            const std::string text = zoomText(region.scale);
            const auto [earlier, isNew] = read.emplace(text, region.scale);
            EXPECT_TRUE(isNew || earlier->second == region.scale)
                << text << " reads " << earlier->second << " and " << region.scale;
            EXPECT_EQ(text == "1:1", region.scale == 1) << region.scale;
            region = zoomedRegion(region, picture, window, {0, 0}, 1);
        }
    }
}

TEST(Pointer, ReadoutIsTheWindowsOwnValueThenThePointThenTheZoom)
{
    const cv::Mat view = photoLikePicture({40, 30});
    cv::Mat edges(view.size(), CV_8U, cv::Scalar(0));
    edges.at<uchar>(10, 12) = 255;
    edges.at<uchar>(10, 13) = 255;
    const cv::Vec3b at12 = view.at<cv::Vec3b>(10, 12);
    const std::string colour = "B " + std::to_string(at12[0]) + " G " + std::to_string(at12[1]) +
                               " R " + std::to_string(at12[2]);

    const ShownRegion inRegion{{5, 5}, 4};
    cv::Mat shown(20, 20, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_EQ(pointerReadout(view, cv::Mat(), nullptr, shown, inRegion, {12, 10}),
              colour + "  at 12, 10  4:1");
    EXPECT_EQ(pointerReadout(view, edges, nullptr, shown, inRegion, {12, 10}),
              "edge " + colour + "  at 12, 10  4:1");
    EXPECT_EQ(pointerReadout(view, edges, nullptr, shown, inRegion, {12, 11}),
              "no edge  at 12, 11  4:1");
    // A view's reasons follow its value, at 1:1 and above alone.
    const ReasonsAt reasons = [](cv::Point pixel) {
        return "made at " + std::to_string(pixel.x) + "/" + std::to_string(pixel.y);
    };
    EXPECT_EQ(pointerReadout(view, cv::Mat(), reasons, shown, inRegion, {12, 10}),
              colour + "; made at 12/10  at 12, 10  4:1");
    EXPECT_EQ(pointerReadout(view, edges, reasons, shown, {{5, 5}, 1}, {12, 11}),
              "no edge; made at 12/11  at 12, 11  1:1");

    // Zoomed out to a quarter, window pixel (3, 2) means picture pixels 12
    // to 15 and 8 to 11: the readout is the window's own mean of 16.
    const ShownRegion outRegion{{0, 0}, 0.25};
    shown.at<cv::Vec3b>(2, 3) = cv::Vec3b(7, 8, 9);
    EXPECT_EQ(pointerReadout(view, cv::Mat(), nullptr, shown, outRegion, {13, 9}),
              "mean of 16: B 7 G 8 R 9  at 13, 9  1:4");
    EXPECT_EQ(pointerReadout(view, edges, nullptr, shown, outRegion, {13, 9}),
              "2 edges of 16, mean B 7 G 8 R 9  at 13, 9  1:4");
    EXPECT_EQ(pointerReadout(view, edges, reasons, shown, outRegion, {13, 5}),
              "no edge in 16  at 13, 5  1:4");

    // A window too small to show window pixel (3, 2), beside a larger one
    // that the pointer is in: the mean that it would draw there.
    cv::Mat drawn(3, 4, CV_8UC3);
    drawRegion(view, outRegion, drawn);
    cv::Mat edgesDrawn(3, 4, CV_8UC3);
    drawEdgesRegion(view, edges, outRegion, edgesDrawn);
    const cv::Vec3b mean = drawn.at<cv::Vec3b>(2, 3);
    const cv::Vec3b edgeMean = edgesDrawn.at<cv::Vec3b>(2, 3);
    const auto text = [](const cv::Vec3b& c) {
        return "B " + std::to_string(c[0]) + " G " + std::to_string(c[1]) + " R " +
               std::to_string(c[2]);
    };
    const cv::Mat small(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_EQ(pointerReadout(view, cv::Mat(), nullptr, small, outRegion, {13, 9}),
              "mean of 16: " + text(mean) + "  at 13, 9  1:4");
    EXPECT_EQ(pointerReadout(view, edges, nullptr, small, outRegion, {13, 9}),
              "2 edges of 16, mean " + text(edgeMean) + "  at 13, 9  1:4");
}

}  // namespace
