// The three views, rendered in-process on small synthetic pictures.
#include "show_recorder.h"

#include "workspace/workspace.h"
#include "fixtures/pictures.h"
#include "views/views.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Canny's edges, from the plain sequence of library calls.
cv::Mat cannyEdges(const cv::Mat& picture, int low, int high)
{
    cv::Mat gray, edges;
    cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    cv::blur(gray, edges, cv::Size(3, 3));
    // The blurred grey picture is overwritten by its own edge mask. Aperture 3 and the final false
    // ask for |dx| + |dy| as the magnitude, the same measure that findCannyEdges thresholds.
    cv::Canny(edges, edges, low, high, 3, false);
    return edges;
}

// ---- An independent gradient: direct sums over the kernels ---------------

// The binomial coefficients C(taps - 1, k), from their product formula.
std::vector<int> binomialRow(int taps)
{
    std::vector<int> row{1};
    // Each coefficient comes from the one before. Multiplying before dividing keeps the integer
    // division exact: 5 taps give 1, 1*4/1 = 4, 4*3/2 = 6, 6*2/3 = 4, 4*1/4 = 1.
    for (int k = 1; k < taps; ++k)
        row.push_back(row.back() * (taps - k) / k);
    return row;
}

// First-derivative kernel of Sobel's aperture: [-1 0 1] smoothed by the
// binomial of aperture - 2 taps; aperture 1 is the bare [-1 0 1].
std::vector<int> sobelDerivativeRow(int aperture)
{
    // Apertures 1 and 3 both smooth with the single tap {1} and so share the derivative row [-1 0
    // 1]; they differ only in the smoothing across it, which sobelFromKernels chooses.
    const std::vector<int> smoothing = binomialRow(std::max(aperture - 2, 1));
    std::vector<int> row(smoothing.size() + 2, 0);
    // Subtracting the smoothing row and adding it again two places on convolves it with [-1 0 1].
    // For aperture 5, {1, 2, 1} becomes [-1 -2 0 2 1], the middle cancelling as 1 - 1.
    for (size_t i = 0; i < smoothing.size(); ++i) {
        row[i] -= smoothing[i];
        row[i + 2] += smoothing[i];
    }
    return row;
}

// Mirrors an index into [0, length) without repeating the border pixel, so -1 becomes 1 and length
// becomes length - 2.
int reflect101(int index, int length)
{
    // With a single pixel the loop below would swing between -1 and 1 for ever.
    if (length == 1)
        return 0;
    // One reflection may land beyond the opposite border when the kernel is wider than the
    // picture: with length 2, index -3 goes to 3, then to -1, then to 1.
    while (index < 0 || index >= length)
        index = index < 0 ? -index : 2 * length - 2 - index;
    return index;
}

// Correlates each channel with rowKernel along x and columnKernel along y,
// reflecting at the borders, then adds delta and saturates to 16 bits.
cv::Mat correlate(const cv::Mat& picture, const std::vector<int>& rowKernel,
                  const std::vector<int>& columnKernel, int delta)
{
    // The kernels have an odd number of taps, so half the size, rounded down, is the index of the
    // centre tap.
    const int rowRadius = static_cast<int>(rowKernel.size()) / 2;
    const int columnRadius = static_cast<int>(columnKernel.size()) / 2;
    cv::Mat out(picture.size(), CV_16SC3);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            for (int c = 0; c < 3; ++c) {
                std::int64_t sum = 0;
                for (int i = 0; i < static_cast<int>(columnKernel.size()); ++i)
                    for (int j = 0; j < static_cast<int>(rowKernel.size()); ++j) {
                        const int sy = reflect101(y + i - columnRadius, picture.rows);
                        const int sx = reflect101(x + j - rowRadius, picture.cols);
                        sum += std::int64_t{columnKernel[static_cast<size_t>(i)]} *
                               rowKernel[static_cast<size_t>(j)] *
                               picture.at<cv::Vec3b>(sy, sx)[c];
                    }
                // The delta joins the 64-bit sum before the clamp, so a sum already at the 16-bit
                // limit stays there instead of wrapping.
                out.at<cv::Vec3s>(y, x)[c] = cv::saturate_cast<short>(sum + delta);
            }
    return out;
}

// dx and dy hold signed 16-bit values in three channels, result the 8-bit blend of their absolute
// values.
struct Gradient {
    cv::Mat dx, dy, result;
};

Gradient gradientFromKernels(const cv::Mat& picture, const std::vector<int>& derivative,
                             const std::vector<int>& smoothing, int delta)
{
    // The same two kernels serve both directions: the derivative runs along x for dx and along y
    // for dy, with the smoothing on the other axis.
    Gradient gradient{correlate(picture, derivative, smoothing, delta),
                      correlate(picture, smoothing, derivative, delta),
                      cv::Mat(picture.size(), CV_8UC3)};
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            for (int c = 0; c < 3; ++c) {
                // Absolute values are clamped to 255 before they are averaged, not after: 600 and
                // 0 give 128, where averaging first would give 255.
                const int a = std::min(std::abs(int{gradient.dx.at<cv::Vec3s>(y, x)[c]}), 255);
                const int b = std::min(std::abs(int{gradient.dy.at<cv::Vec3s>(y, x)[c]}), 255);
                // In the default rounding mode lrint takes halves to the even neighbour: 1 and 2
                // average to 1.5 and give 2, while 2 and 3 average to 2.5 and also give 2.
                gradient.result.at<cv::Vec3b>(y, x)[c] =
                    static_cast<uchar>(std::lrint(0.5 * a + 0.5 * b));
            }
    return gradient;
}

// The delta of 1 is added to both derivatives, so a flat area has dx = dy = 1 and shows as 1, not
// black. It also makes the result depend on sign: a derivative of -1 ends at 0.
Gradient sobelFromKernels(const cv::Mat& picture, int aperture)
{
    const std::vector<int> smoothing = aperture == 1 ? std::vector<int>{1} : binomialRow(aperture);
    return gradientFromKernels(picture, sobelDerivativeRow(aperture), smoothing, 1);
}

// There is no delta here, so flat areas stay black, unlike Sobel's.
Gradient scharrFromKernels(const cv::Mat& picture)
{
    return gradientFromKernels(picture, {-1, 0, 1}, {3, 10, 3}, 0);
}

// ---- Tests ---------------------------------------------------------------

TEST(Views, UniformPictureHasNoEdges)
{
    const cv::Vec3b colour(30, 160, 90);
    loadPicture(uniformPicture({17, 13}, colour));

    // The loop counts in the global level itself, because the view reads its level from there and
    // not from the position argument.
    for (cannyLevel = 1; cannyLevel <= 120; ++cannyLevel) {
        showCannyView(0, nullptr);
        // countNonZero accepts one channel only, so the picture is viewed as a single channel
        // three times as wide.
        ASSERT_EQ(cv::countNonZero(resultImage.reshape(1)), 0) << "Canny level " << cannyLevel;
    }
    for (sobelLevel = 0; sobelLevel <= 3; ++sobelLevel) {
        showSobelView(0, nullptr);
        EXPECT_TRUE(equalImages(resultImage, uniformPicture({17, 13}, {1, 1, 1})))
            << "Sobel level " << sobelLevel << ": the delta of 1 survives";
    }
    showScharrView();
    EXPECT_EQ(cv::countNonZero(resultImage.reshape(1)), 0);
}

TEST(Views, StepEdgeShowsOnTheStepOnly)
{
    const int step = 10;
    const cv::Mat picture = stepPicture({21, 9}, step, {20, 40, 60}, {200, 180, 150});
    loadPicture(picture);

    // Columns whose neighbourhood reaches across the step, for a kernel radius.
    auto nearStep = [&](int x, int radius) { return x >= step - radius && x < step + radius; };

    cannyLevel = 40;
    showCannyView(0, nullptr);
    for (int y = 0; y < picture.rows; ++y) {
        int edgePixels = 0;
        for (int x = 0; x < picture.cols; ++x) {
            const cv::Vec3b shown = resultImage.at<cv::Vec3b>(y, x);
            // Black can stand for "no edge" because neither colour of the step is black.
            if (shown == cv::Vec3b(0, 0, 0))
                continue;
            ++edgePixels;
            // The radius of 2 is one pixel for the 3x3 blur plus one for the 3x3 derivative, which
            // allows columns 8 to 11 around the step at 10.
            EXPECT_TRUE(nearStep(x, 2)) << "edge off the step at " << x << "," << y;
            EXPECT_EQ(shown, picture.at<cv::Vec3b>(y, x));
        }
        // Without this count an entirely black view would pass, since the checks above run on
        // non-black pixels only.
        EXPECT_GT(edgePixels, 0) << "no edge on row " << y;
    }

    struct Case {
        const char* view;
        int radius;
        cv::Vec3b flat;
    };
    // Level 3 means aperture 7, hence radius 3 and columns 7 to 12; Scharr's three taps reach
    // columns 9 and 10 only. The flat colours are what each view's delta leaves where nothing
    // changes.
    for (const Case& c : {Case{"Sobel", 3, {1, 1, 1}}, Case{"Scharr", 1, {0, 0, 0}}}) {
        if (c.view == std::string("Sobel")) {
            sobelLevel = 3;
            showSobelView(0, nullptr);
        } else {
            showScharrView();
        }
        for (int y = 0; y < picture.rows; ++y)
            for (int x = 0; x < picture.cols; ++x) {
                const cv::Vec3b shown = resultImage.at<cv::Vec3b>(y, x);
                if (nearStep(x, c.radius))
                    EXPECT_NE(shown, c.flat) << c.view << " misses the step at " << x;
                else
                    EXPECT_EQ(shown, c.flat) << c.view << " away from the step at " << x;
            }
    }
}

TEST(Views, CannyShowsSourceColoursOnEdgesAndBlackElsewhere)
{
    const cv::Mat picture = photoLikePicture({64, 48});
    loadPicture(picture);
    // Level 0 sets both thresholds to 0, so any gradient maximum above zero is strong at once;
    // level 120 sets them to 120 and 360.
    for (int level : {0, 1, 10, 40, 120}) {
        cannyLevel = level;
        showCannyView(0, nullptr);
        const cv::Mat edges = cannyEdges(picture, level, 3 * level);
        for (int y = 0; y < picture.rows; ++y)
            for (int x = 0; x < picture.cols; ++x) {
                const cv::Vec3b expected =
                    edges.at<uchar>(y, x) ? picture.at<cv::Vec3b>(y, x) : cv::Vec3b(0, 0, 0);
                ASSERT_EQ(resultImage.at<cv::Vec3b>(y, x), expected)
                    << "level " << level << " at " << x << "," << y;
            }
    }
}

TEST(Views, CannyThresholdsFollowTheLevelCellInTheRatioOneToThree)
{
    const cv::Mat picture = contrastLadder();
    loadPicture(picture);
    // The high thresholds here are 9, 15, 120, 357 and 360. The last two exceed 255 and still
    // matter, because they apply to |dx| + |dy| and not to grey values.
    for (int level : {3, 5, 40, 119, 120}) {
        const cv::Mat expected = cannyEdges(picture, level, 3 * level);
        // The fixture must tell this ratio from its neighbours.
        ASSERT_FALSE(equalImages(expected, cannyEdges(picture, level, 2 * level)));
        ASSERT_FALSE(equalImages(expected, cannyEdges(picture, level, 4 * level)));
        // The callback is then given a different number from the level: at level 3 it gets 117, so
        // a view that used its argument would threshold at 117 and 351 and fail.
        cannyLevel = level;
        showCannyView(120 - level, nullptr);  // the position argument is ignored
        EXPECT_TRUE(equalImages(edgeMask, expected)) << "level " << level;
    }
}

TEST(Views, SobelMatchesItsKernelsAtEveryAperture)
{
    // At 11x9 the widest kernel, of radius 3, reaches over a border for many of the pixels, so the
    // border reflection is tested along with the kernels.
    const cv::Mat picture = randomPicture({11, 9}, 7);
    loadPicture(picture);
    for (int level = 0; level <= 3; ++level) {
        // Levels 0 to 3 stand for apertures 1, 3, 5 and 7.
        const Gradient expected = sobelFromKernels(picture, 2 * level + 1);
        sobelLevel = level;
        showSobelView(3 - level, nullptr);  // the position argument is ignored
        EXPECT_TRUE(equalImages(sobelDx, expected.dx)) << "level " << level;
        EXPECT_TRUE(equalImages(sobelDy, expected.dy)) << "level " << level;
        EXPECT_TRUE(equalImages(resultImage, expected.result)) << "level " << level;
    }
}

// Wide enough for tiles side by side as well as stacked, black and white
// so that aperture 7 saturates 16 bits, and of a width whose rows do not
// split into whole vectors.
TEST(Views, GradientsHoldAcrossTileSeamsAndSaturate)
{
    cv::Mat picture;
    // Every channel value becomes 0 or 255, the greatest contrast that 8 bits allow.
    cv::threshold(randomPicture({1101, 27}, 9), picture, 127, 255, cv::THRESH_BINARY);
    loadPicture(picture);
    // Call this straight after the render it checks: it reads the global resultImage, which the
    // next view overwrites.
    const auto expectGradient = [](const Gradient& expected, const cv::Mat& dx, const cv::Mat& dy,
                                   const cv::Mat& absDx, const cv::Mat& absDy,
                                   const std::string& view) {
        cv::Mat expectedAbsDx, expectedAbsDy;
        // convertScaleAbs clamps to 255, so the saturated 32767 is expected as 255 here.
        cv::convertScaleAbs(expected.dx, expectedAbsDx);
        cv::convertScaleAbs(expected.dy, expectedAbsDy);
        EXPECT_TRUE(equalImages(dx, expected.dx)) << view;
        EXPECT_TRUE(equalImages(dy, expected.dy)) << view;
        EXPECT_TRUE(equalImages(absDx, expectedAbsDx)) << view;
        EXPECT_TRUE(equalImages(absDy, expectedAbsDy)) << view;
        EXPECT_TRUE(equalImages(resultImage, expected.result)) << view;
    };
    for (int level = 0; level <= 3; ++level) {
        const Gradient expected = sobelFromKernels(picture, 2 * level + 1);
        if (level == 3) {
            double largest = 0;
            cv::minMaxLoc(expected.dx.reshape(1), nullptr, &largest);
            // Aperture 7 can reach (5 + 4 + 1) * 64 * 255 = 163200, far over the limit of 32767.
            // If this picture never got there, the comparisons below would pass without testing
            // saturation.
            ASSERT_EQ(largest, SHRT_MAX) << "the fixture no longer saturates";
        }
        sobelLevel = level;
        showSobelView(0, nullptr);
        expectGradient(expected, sobelDx, sobelDy, sobelAbsDx, sobelAbsDy,
                       "Sobel level " + std::to_string(level));
    }
    showScharrView();
    expectGradient(scharrFromKernels(picture), scharrDx, scharrDy, scharrAbsDx, scharrAbsDy,
                   "Scharr");
}

TEST(Views, ScharrMatchesItsKernels)
{
    const cv::Mat picture = randomPicture({11, 9}, 8);
    loadPicture(picture);
    const Gradient expected = scharrFromKernels(picture);
    showScharrView();
    EXPECT_TRUE(equalImages(scharrDx, expected.dx));
    EXPECT_TRUE(equalImages(scharrDy, expected.dy));
    EXPECT_TRUE(equalImages(resultImage, expected.result));
}

// Each view hands its render to its own window: the gradient views
// resultImage as they left it, the Canny view the picture and its edges.
TEST(Views, EachViewShowsItsRenderInItsOwnWindow)
{
    loadPicture(photoLikePicture({40, 30}));
    // Clearing the record first lets the final count of three cover the renders of this test
    // alone.
    shownViews.clear();
    cannyLevel = 30;
    showCannyView(0, nullptr);
    ASSERT_EQ(shownViews.count(cannyWindowTitle), 1u);
    const ShownView canny = shownViews[cannyWindowTitle];
    // Rebuilds what the window should show by copying the handed picture through the edge mask
    // onto black. This must come before the gradient views run, since they render into resultImage
    // too.
    cv::Mat cannyShown(srcImage.size(), CV_8UC3, cv::Scalar::all(0));
    canny.view.copyTo(cannyShown, canny.edges);
    EXPECT_TRUE(equalImages(cannyShown, resultImage));
    // Equal data pointers show that the window received the program's own buffers and not copies
    // with equal contents.
    EXPECT_EQ(canny.view.data, srcImage.data);
    EXPECT_EQ(canny.edges.data, edgeMask.data);

    for (const auto& [title, show] :
         {std::pair<std::string, void (*)()>{sobelWindowTitle, [] { showSobelView(0, nullptr); }},
          {scharrWindowTitle, showScharrView}}) {
        show();
        ASSERT_EQ(shownViews.count(title), 1u) << title;
        EXPECT_EQ(shownViews[title].view.data, resultImage.data) << title;
        EXPECT_TRUE(shownViews[title].edges.empty()) << title;
    }
    EXPECT_EQ(shownViews.size(), 3u) << "a window that no view has";
}

TEST(Views, RepeatedRendersKeepEveryImageBuffer)
{
    loadPicture(photoLikePicture({40, 30}));
    cannyLevel = 1;
    sobelLevel = 1;
    // One render of each view comes first, so that the addresses recorded below are those of
    // images already in use.
    showCannyView(0, nullptr);
    showSobelView(0, nullptr);
    showScharrView();

    const std::vector<cv::Mat*> images = {
        &srcImage, &grayImage, &resultImage, &edgeMask, &sobelDx, &sobelDy, &sobelAbsDx,
        &sobelAbsDy, &scharrDx, &scharrDy, &scharrAbsDx, &scharrAbsDy};
    struct Buffer {
        const uchar* data;
        cv::Size size;
        int type;
    };
    // Address, size and type are stored as values because `images` points at the live globals,
    // which would only be compared with themselves later.
    std::vector<Buffer> before;
    for (const cv::Mat* image : images)
        before.push_back({image->data, image->size(), image->type()});

    for (int round = 0; round < 3; ++round) {
        // Steps of 17 visit levels 0, 17 and so on up to 119; together with the changing Sobel
        // apertures they would expose a buffer whose allocation depends on the level.
        for (cannyLevel = 0; cannyLevel <= 120; cannyLevel += 17)
            showCannyView(cannyLevel, nullptr);
        for (sobelLevel = 0; sobelLevel <= 3; ++sobelLevel)
            showSobelView(sobelLevel, nullptr);
        showScharrView();
    }
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i]->data, before[i].data) << "image " << i;
        EXPECT_EQ(images[i]->size(), before[i].size) << "image " << i;
        EXPECT_EQ(images[i]->type(), before[i].type) << "image " << i;
    }
}

}  // namespace
