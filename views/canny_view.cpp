#include "views.h"

#include "stripes.h"

#include "app/gui.h"
#include "app/workspace.h"

#include <opencv2/imgproc.hpp>

void showCannyView(int, void*)
{
    edgeMask.create(grayImage.size(), CV_8UC1);
    resultImage.create(srcImage.size(), CV_8UC3);

    forEachStripe(grayImage.rows, [](const cv::Range& rows) {
        cv::Mat maskRows = edgeMask.rowRange(rows);
        cv::blur(grayImage.rowRange(rows), maskRows, cv::Size(3, 3), cv::Point(-1, -1),
                 cv::BORDER_DEFAULT);
    });

    // Hysteresis follows edges across the whole picture, so Canny runs whole;
    // the library runs it in parallel itself.
    const int lowThreshold = cannyLevel;
    const int highThreshold = 3 * cannyLevel;
    cv::Canny(edgeMask, edgeMask, lowThreshold, highThreshold, 3, false);

    forEachStripe(srcImage.rows, [](const cv::Range& rows) {
        cv::Mat resultRows = resultImage.rowRange(rows);
        resultRows = cv::Scalar::all(0);
        srcImage.rowRange(rows).copyTo(resultRows, edgeMask.rowRange(rows));
    });
    showInWindow(cannyWindowTitle, resultImage);
}
