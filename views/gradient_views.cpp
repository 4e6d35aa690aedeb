#include "views.h"

#include "app/gui.h"
#include "app/workspace.h"

#include <opencv2/imgproc.hpp>

const std::string scharrWindowTitle = "【效果图】Scharr滤波器";

namespace {

// Writes the per-channel mean of |dx| and |dy| into resultImage, given the
// derivative operator as `derive(dst, dx, dy)`.
template <typename Derive>
void renderGradient(Derive derive, cv::Mat& dx, cv::Mat& dy, cv::Mat& absDx,
                    cv::Mat& absDy)
{
    derive(dx, 1, 0);
    cv::convertScaleAbs(dx, absDx, 1.0, 0.0);
    derive(dy, 0, 1);
    cv::convertScaleAbs(dy, absDy, 1.0, 0.0);
    cv::addWeighted(absDx, 0.5, absDy, 0.5, 0.0, resultImage, -1);
}

}  // namespace

void showSobelView(int, void*)
{
    const int aperture = 2 * sobelLevel + 1;
    renderGradient(
        [aperture](cv::Mat& dst, int dx, int dy) {
            cv::Sobel(srcImage, dst, CV_16S, dx, dy, aperture, 1.0, 1.0,
                      cv::BORDER_DEFAULT);
        },
        sobelDx, sobelDy, sobelAbsDx, sobelAbsDy);
    showInWindow(sobelWindowTitle, resultImage);
}

void showScharrView()
{
    renderGradient(
        [](cv::Mat& dst, int dx, int dy) {
            cv::Scharr(srcImage, dst, CV_16S, dx, dy, 1.0, 0.0, cv::BORDER_DEFAULT);
        },
        scharrDx, scharrDy, scharrAbsDx, scharrAbsDy);
    showInWindow(scharrWindowTitle, resultImage);
}
