#include "views.h"

#include "app/gui.h"
#include "app/workspace.h"

#include <opencv2/imgproc.hpp>

void showCannyView(int, void*)
{
    cv::blur(grayImage, edgeMask, cv::Size(3, 3), cv::Point(-1, -1),
             cv::BORDER_DEFAULT);
    const int lowThreshold = cannyLevel;
    const int highThreshold = 3 * cannyLevel;
    cv::Canny(edgeMask, edgeMask, lowThreshold, highThreshold, 3, false);
    resultImage = cv::Scalar::all(0);
    srcImage.copyTo(resultImage, edgeMask);
    showInWindow(cannyWindowTitle, resultImage);
}
