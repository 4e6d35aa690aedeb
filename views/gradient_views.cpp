#include "views.h"

#include "gradient_pass.h"
#include "show.h"
#include "tiles.h"

#include "workspace/workspace.h"

namespace {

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
    // Sobel's derivatives carry a delta of 1.
    renderGradient(sobelKernels(2 * sobelLevel + 1), 1, sobelDx, sobelDy, sobelAbsDx, sobelAbsDy);
    showInWindow(sobelWindowTitle, resultImage);
}

void showScharrView()
{
    prepareResultImage(scharrWindowTitle);
    renderGradient(scharrKernels(), 0, scharrDx, scharrDy, scharrAbsDx, scharrAbsDy);
    showInWindow(scharrWindowTitle, resultImage);
}
