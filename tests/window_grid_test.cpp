// The 2x2 grid of windows: when pictures are scaled, and where frames go.
#include "platform/window_grid.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownPictureSize, IsThePicturesOwnWhileTheGridFitsElseAQuarterOfTheArea)
{
    const cv::Size area(1920, 1080);
    const cv::Size beside(16, 88);
    struct Case {
        cv::Size picture;
        cv::Size shown;
    };
    const Case cases[] = {
        {{600, 400}, {600, 400}},
        {{944, 452}, {944, 452}},     // exactly a quarter with the room beside it
        {{945, 452}, {944, 451}},     // one column more: scaled, aspect kept
        {{944, 453}, {941, 452}},
        {{4000, 3000}, {602, 452}},   // limited by the height
        {{6000, 1000}, {944, 157}},   // limited by the width
        {{20000, 20}, {944, 1}},      // never below one pixel
        {{1, 1}, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownPictureSize(c.picture, area, beside), c.shown) << c.picture;
}

TEST(GridPositions, ColumnsAndRowsAreAsLargeAsTheirLargestFrame)
{
    const std::array<cv::Size, 4> frames = {
        cv::Size(602, 421), cv::Size(602, 446), cv::Size(610, 446), cv::Size(602, 421)};
    const std::array<cv::Point, 4> expected = {
        cv::Point(0, 30), cv::Point(610, 30), cv::Point(0, 476), cv::Point(610, 476)};
    EXPECT_EQ(gridPositions(cv::Point(0, 30), frames), expected);
}

}  // namespace
