#include "views.h"

#include "tiles.h"

#include "app/gui.h"
#include "app/workspace.h"

#include <opencv2/imgproc.hpp>

void showCannyView(int, void*)
{
    edgeMask.create(grayImage.size(), CV_8UC1);
    cannyDx.create(grayImage.size(), CV_16SC1);
    cannyDy.create(grayImage.size(), CV_16SC1);
    resultImage.create(srcImage.size(), CV_8UC3);

    forEachTile(grayImage.size(), [](const cv::Rect& tile) {
        cv::Mat maskTile = edgeMask(tile);
        cv::blur(grayImage(tile), maskTile, cv::Size(3, 3), cv::Point(-1, -1),
                 cv::BORDER_DEFAULT);
    });
    // The derivatives that Canny takes of the blurred picture (3×3 Sobel,
    // edges replicated), once every tile of the blur is done.
    forEachTile(grayImage.size(), [](const cv::Rect& tile) {
        cv::Mat dxTile = cannyDx(tile);
        cv::Mat dyTile = cannyDy(tile);
        cv::Sobel(edgeMask(tile), dxTile, CV_16S, 1, 0, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
        cv::Sobel(edgeMask(tile), dyTile, CV_16S, 0, 1, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
    });

    // Hysteresis follows edges across the whole picture, so Canny runs whole;
    // the library runs it in parallel itself.
    const int lowThreshold = cannyLevel;
    const int highThreshold = 3 * cannyLevel;
    cv::Canny(cannyDx, cannyDy, edgeMask, lowThreshold, highThreshold, false);

    forEachTile(srcImage.size(), [](const cv::Rect& tile) {
        cv::Mat resultTile = resultImage(tile);
        resultTile = cv::Scalar::all(0);
        srcImage(tile).copyTo(resultTile, edgeMask(tile));
    });
    showInWindow(cannyWindowTitle, resultImage);
}
