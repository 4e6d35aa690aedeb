/*
 * Holds the shared images, which start empty until first written, and the starting slider levels.
 */
#include "workspace.h"

cv::Mat srcImage;
cv::Mat grayImage;
cv::Mat resultImage;
cv::Mat edgeMask;
cv::Mat cannyDx;
cv::Mat cannyDy;
cv::Mat sobelDx;
cv::Mat sobelDy;
cv::Mat sobelAbsDx;
cv::Mat sobelAbsDy;
cv::Mat scharrDx;
cv::Mat scharrDy;
cv::Mat scharrAbsDx;
cv::Mat scharrAbsDy;

int cannyLevel = 1;
int sobelLevel = 1;

// Const globals are file-local by default; the header's extern declarations let other files link
// to these.
const std::string cannyWindowTitle = "【效果图】Canny边缘检测";
const std::string sobelWindowTitle = "【效果图】Sobel边缘检测";
