#include "views.h"

#include "show.h"
#include "tiles.h"

#include "app/workspace.h"

#include <opencv2/imgproc.hpp>

namespace {

// Writes the per-channel mean of |dx| and |dy| of srcImage into resultImage,
// tile by tile; `derive(source, dst, dx, dy)` is the derivative operator.
template <typename Derive>
void renderGradient(const Derive& derive, cv::Mat& dx, cv::Mat& dy, cv::Mat& absDx,
                    cv::Mat& absDy)
{
    dx.create(srcImage.size(), CV_16SC3);
    dy.create(srcImage.size(), CV_16SC3);
    absDx.create(srcImage.size(), CV_8UC3);
    absDy.create(srcImage.size(), CV_8UC3);
    resultImage.create(srcImage.size(), CV_8UC3);

    forEachTile(srcImage.size(), [&](const cv::Rect& tile) {
        const cv::Mat source = srcImage(tile);
        cv::Mat dxTile = dx(tile);
        cv::Mat dyTile = dy(tile);
        cv::Mat absDxTile = absDx(tile);
        cv::Mat absDyTile = absDy(tile);
        cv::Mat resultTile = resultImage(tile);
        derive(source, dxTile, 1, 0);
        cv::convertScaleAbs(dxTile, absDxTile, 1.0, 0.0);
        derive(source, dyTile, 0, 1);
        cv::convertScaleAbs(dyTile, absDyTile, 1.0, 0.0);
        cv::addWeighted(absDxTile, 0.5, absDyTile, 0.5, 0.0, resultTile, -1);
    });
}

}  // namespace

void showSobelView(int, void*)
{
    const int aperture = 2 * sobelLevel + 1;
    prepareResultImage(sobelWindowTitle);
    renderGradient(
        [aperture](const cv::Mat& source, cv::Mat& dst, int dx, int dy) {
            cv::Sobel(source, dst, CV_16S, dx, dy, aperture, 1.0, 1.0, cv::BORDER_DEFAULT);
        },
        sobelDx, sobelDy, sobelAbsDx, sobelAbsDy);
    showInWindow(sobelWindowTitle, resultImage);
}

void showScharrView()
{
    prepareResultImage(scharrWindowTitle);
    renderGradient(
        [](const cv::Mat& source, cv::Mat& dst, int dx, int dy) {
            cv::Scharr(source, dst, CV_16S, dx, dy, 1.0, 0.0, cv::BORDER_DEFAULT);
        },
        scharrDx, scharrDy, scharrAbsDx, scharrAbsDy);
    showInWindow(scharrWindowTitle, resultImage);
}
