// The tiled, parallel views equal the plain sequence of calls bit for bit,
// borders included, at every size and slider level.
#include "workspace/workspace.h"
#include "fixtures/pictures.h"
#include "fixtures/plain_views.h"
#include "views/views.h"

#include <gtest/gtest.h>

namespace {

class TiledViews : public testing::TestWithParam<cv::Size> {
protected:
    void SetUp() override
    {
        const cv::Size size = GetParam();
        picture = size.area() < 64 ? randomPicture(size, 99) : photoLikePicture(size);
        loadPicture(picture);
    }
    cv::Mat picture;
};

TEST_P(TiledViews, CannyEqualsThePlainSequenceAtEveryLevel)
{
    PlainCanny plain;
    for (cannyLevel = 0; cannyLevel <= 120; ++cannyLevel) {
        showCannyView(0, nullptr);
        plainCannyView(srcImage, grayImage, cannyLevel, plain);
        ASSERT_TRUE(equalImages(edgeMask, plain.edgeMask)) << "level " << cannyLevel;
        ASSERT_TRUE(equalImages(resultImage, plain.result)) << "level " << cannyLevel;
    }
}

// Noise: gradients in every direction, ties between neighbours, and edges
// that wander across the picture, through many bands of rows.
TEST_P(TiledViews, CannyOfNoiseEqualsThePlainSequenceAtEveryLevel)
{
    loadPicture(randomPicture(GetParam(), 5));
    PlainCanny plain;
    for (cannyLevel = 0; cannyLevel <= 120; cannyLevel += 3) {
        showCannyView(0, nullptr);
        plainCannyView(srcImage, grayImage, cannyLevel, plain);
        ASSERT_TRUE(equalImages(edgeMask, plain.edgeMask)) << "level " << cannyLevel;
    }
}

// A faint stripe the picture's height, brightening towards one end: only
// that end is above the high threshold, and Canny follows the stripe's two
// edges from there through every band of rows to the other end.
TEST(TiledCanny, FollowsAnEdgeThroughEveryBandOfRows)
{
    const int height = 1001;
    cv::Mat stripe(height, 64, CV_8UC3, cv::Scalar::all(0));
    for (int y = 0; y < height; ++y) {
        const int brightening = std::max(0, y - (height - 60));
        stripe.rowRange(y, y + 1).colRange(28, 34).setTo(
            cv::Scalar::all(60 + 140 * brightening / 60));
    }
    for (const bool upwards : {true, false}) {
        cv::Mat picture = stripe.clone();
        if (!upwards)
            cv::flip(stripe, picture, 0);
        loadPicture(picture);
        for (cannyLevel = 60; cannyLevel <= 120; cannyLevel += 60) {
            showCannyView(0, nullptr);
            PlainCanny plain;
            plainCannyView(srcImage, grayImage, cannyLevel, plain);
            ASSERT_EQ(cv::countNonZero(plain.edgeMask), 2 * height);
            ASSERT_TRUE(equalImages(edgeMask, plain.edgeMask))
                << (upwards ? "up" : "down") << " at level " << cannyLevel;
        }
    }
}

// The Canny view keeps the derivatives of its picture between slider moves;
// another picture, even of the same size, gets its own.
TEST_P(TiledViews, CannyOfTheNextPictureIsThatPicturesOwn)
{
    cannyLevel = 20;
    showCannyView(0, nullptr);
    const cv::Size size = GetParam();
    for (const cv::Mat& next : {randomPicture(size, 7), uniformPicture(size, {9, 99, 199}),
                                picture}) {
        loadPicture(next);
        showCannyView(0, nullptr);
        PlainCanny plain;
        plainCannyView(srcImage, grayImage, cannyLevel, plain);
        ASSERT_TRUE(equalImages(edgeMask, plain.edgeMask));
        ASSERT_TRUE(equalImages(resultImage, plain.result));
    }
}

void expectEqualGradients(const cv::Mat& dx, const cv::Mat& dy, const cv::Mat& absDx,
                          const cv::Mat& absDy, const PlainGradient& plain)
{
    EXPECT_TRUE(equalImages(dx, plain.dx));
    EXPECT_TRUE(equalImages(dy, plain.dy));
    EXPECT_TRUE(equalImages(absDx, plain.absDx));
    EXPECT_TRUE(equalImages(absDy, plain.absDy));
    EXPECT_TRUE(equalImages(resultImage, plain.result));
}

TEST_P(TiledViews, SobelEqualsThePlainSequenceAtEveryLevel)
{
    PlainGradient plain;
    for (sobelLevel = 0; sobelLevel <= 3; ++sobelLevel) {
        SCOPED_TRACE("level " + std::to_string(sobelLevel));
        showSobelView(0, nullptr);
        plainSobelView(srcImage, sobelLevel, plain);
        expectEqualGradients(sobelDx, sobelDy, sobelAbsDx, sobelAbsDy, plain);
    }
}

TEST_P(TiledViews, ScharrEqualsThePlainSequence)
{
    PlainGradient plain;
    showScharrView();
    plainScharrView(srcImage, plain);
    expectEqualGradients(scharrDx, scharrDy, scharrAbsDx, scharrAbsDy, plain);
}

// One pixel, lines, squares smaller than the widest aperture, odd sizes and
// sizes that do not split evenly into tiles, one or several tiles wide.
INSTANTIATE_TEST_SUITE_P(Sizes, TiledViews,
                         testing::Values(cv::Size(1, 1), cv::Size(7, 1), cv::Size(1, 7),
                                         cv::Size(2, 2), cv::Size(3, 5), cv::Size(6, 6),
                                         cv::Size(33, 31), cv::Size(1, 257),
                                         cv::Size(97, 1001), cv::Size(640, 480),
                                         cv::Size(301, 4099), cv::Size(1100, 37)),
                         [](const testing::TestParamInfo<cv::Size>& sizeInfo) {
                             return std::to_string(sizeInfo.param.width) + "x" +
                                    std::to_string(sizeInfo.param.height);
                         });

}  // namespace
