// The images, level cells and window titles that the main flow and the
// three views share. They live for the whole run; each render overwrites
// the images it writes and keeps their buffers.
#pragma once

#include <opencv2/core.hpp>

#include <string>

extern cv::Mat srcImage;
// Made once for each picture, in a buffer of its own, and never written
// again: the Canny view keeps what it derives from it while it is the same.
extern cv::Mat grayImage;
extern cv::Mat resultImage;
extern cv::Mat edgeMask;
extern cv::Mat cannyDx;
extern cv::Mat cannyDy;
extern cv::Mat sobelDx;
extern cv::Mat sobelDy;
extern cv::Mat sobelAbsDx;
extern cv::Mat sobelAbsDy;
extern cv::Mat scharrDx;
extern cv::Mat scharrDy;
extern cv::Mat scharrAbsDx;
extern cv::Mat scharrAbsDy;

// Slider positions, written by the window library before it calls a view.
extern int cannyLevel;  // 0 to 120: Canny's low threshold
extern int sobelLevel;  // 0 to 3: Sobel aperture 1, 3, 5 or 7

extern const std::string cannyWindowTitle;
extern const std::string sobelWindowTitle;
