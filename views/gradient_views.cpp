#include "views.h"

#include "stripes.h"

#include "app/gui.h"
#include "app/workspace.h"

#include <opencv2/imgproc.hpp>

const std::string scharrWindowTitle = "【效果图】Scharr滤波器";

namespace {

// Writes the per-channel mean of |dx| and |dy| of srcImage into resultImage,
// stripe by stripe; `derive(source, dst, dx, dy)` is the derivative operator.
template <typename Derive>
void renderGradient(const Derive& derive, cv::Mat& dx, cv::Mat& dy, cv::Mat& absDx,
                    cv::Mat& absDy)
{
    dx.create(srcImage.size(), CV_16SC3);
    dy.create(srcImage.size(), CV_16SC3);
    absDx.create(srcImage.size(), CV_8UC3);
    absDy.create(srcImage.size(), CV_8UC3);
    resultImage.create(srcImage.size(), CV_8UC3);

    forEachStripe(srcImage.rows, [&](const cv::Range& rows) {
        const cv::Mat source = srcImage.rowRange(rows);
        cv::Mat dxRows = dx.rowRange(rows);
        cv::Mat dyRows = dy.rowRange(rows);
        cv::Mat absDxRows = absDx.rowRange(rows);
        cv::Mat absDyRows = absDy.rowRange(rows);
        cv::Mat resultRows = resultImage.rowRange(rows);
        derive(source, dxRows, 1, 0);
        cv::convertScaleAbs(dxRows, absDxRows, 1.0, 0.0);
        derive(source, dyRows, 0, 1);
        cv::convertScaleAbs(dyRows, absDyRows, 1.0, 0.0);
        cv::addWeighted(absDxRows, 0.5, absDyRows, 0.5, 0.0, resultRows, -1);
    });
}

}  // namespace

void showSobelView(int, void*)
{
    const int aperture = 2 * sobelLevel + 1;
    renderGradient(
        [aperture](const cv::Mat& source, cv::Mat& dst, int dx, int dy) {
            cv::Sobel(source, dst, CV_16S, dx, dy, aperture, 1.0, 1.0, cv::BORDER_DEFAULT);
        },
        sobelDx, sobelDy, sobelAbsDx, sobelAbsDy);
    showInWindow(sobelWindowTitle, resultImage);
}

void showScharrView()
{
    renderGradient(
        [](const cv::Mat& source, cv::Mat& dst, int dx, int dy) {
            cv::Scharr(source, dst, CV_16S, dx, dy, 1.0, 0.0, cv::BORDER_DEFAULT);
        },
        scharrDx, scharrDy, scharrAbsDx, scharrAbsDy);
    showInWindow(scharrWindowTitle, resultImage);
}
