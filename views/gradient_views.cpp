#include "views.h"

#include "gradient_pass.h"
#include "show.h"
#include "tiles.h"

#include "workspace/workspace.h"

#include <cstdio>

namespace {

// Sobel's derivatives carry a delta of 1.
const int sobelDelta = 1;

int sobelAperture(int level)
{
    return 2 * level + 1;
}

// "dx B -3 G 240 R 5, dy B 21 G 160 R 1": the derivatives at `pixel`.
std::string derivativesText(const cv::Mat& dx, const cv::Mat& dy, cv::Point pixel)
{
    const cv::Vec3s x = dx.at<cv::Vec3s>(pixel);
    const cv::Vec3s y = dy.at<cv::Vec3s>(pixel);
    char text[96];
    std::snprintf(text, sizeof text, "dx B %d G %d R %d, dy B %d G %d R %d", x[0], x[1], x[2],
                  y[0], y[1], y[2]);
    return text;
}

// The aperture of the Sobel view shown, which the slider may since have
// left for a render to come.
int shownSobelAperture = 1;

std::string sobelReasonsAt(cv::Point pixel)
{
    return derivativesText(sobelDx, sobelDy, pixel) + "; Sobel aperture " +
           std::to_string(shownSobelAperture) + ", delta " + std::to_string(sobelDelta);
}

std::string scharrReasonsAt(cv::Point pixel)
{
    return derivativesText(scharrDx, scharrDy, pixel) + "; Scharr 3×3";
}

// Writes the derivatives of srcImage, their absolute values and, into
// resultImage, the per-channel mean of those, tile by tile.
void renderGradient(const DerivativeKernels& kernels, int delta, cv::Mat& dx, cv::Mat& dy,
                    cv::Mat& absDx, cv::Mat& absDy)
{
    dx.create(srcImage.size(), CV_16SC3);
    dy.create(srcImage.size(), CV_16SC3);
    absDx.create(srcImage.size(), CV_8UC3);
    absDy.create(srcImage.size(), CV_8UC3);
    resultImage.create(srcImage.size(), CV_8UC3);
    const GradientImages images{dx, dy, absDx, absDy, resultImage};
    forEachTile(srcImage.size(),
                [&](const cv::Rect& tile) { deriveTile(srcImage, kernels, delta, tile, images); });
}

}  // namespace

void showSobelView(int, void*)
{
    prepareResultImage(sobelWindowTitle);
    shownSobelAperture = sobelAperture(sobelLevel);
    renderGradient(sobelKernels(shownSobelAperture), sobelDelta, sobelDx, sobelDy, sobelAbsDx,
                   sobelAbsDy);
    showInWindow(sobelWindowTitle, resultImage, sobelReasonsAt);
}

std::string sobelLevelMeaning(int level)
{
    return "aperture " + std::to_string(sobelAperture(level));
}

void showScharrView()
{
    prepareResultImage(scharrWindowTitle);
    renderGradient(scharrKernels(), 0, scharrDx, scharrDy, scharrAbsDx, scharrAbsDy);
    showInWindow(scharrWindowTitle, resultImage, scharrReasonsAt);
}
