// The images, level cells and window titles that the main flow and the
// three views share, and the loading that fills them. They live for the
// whole run; each render overwrites the images it writes and keeps their
// buffers.
#pragma once

#include <opencv2/core.hpp>

#include <string>

extern cv::Mat srcImage;
// Made once for each picture by loadPicture, and never written again.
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

// Slider positions, written by the window library before it calls a view,
// each from 0 to its maximum.
extern int cannyLevel;  // Canny's low threshold
extern int sobelLevel;  // Sobel aperture 1, 3, 5 or 7
const int cannyLevelMaximum = 120;
const int sobelLevelMaximum = 3;

// The four windows, in their reading order in the grid. The window library
// knows a window by its title alone.
extern const std::string sourceWindowTitle;
extern const std::string cannyWindowTitle;
extern const std::string sobelWindowTitle;
extern const std::string scharrWindowTitle;

// The picture at `path` as 8-bit BGR, or empty when it cannot be read. Only
// regular files are read: a FIFO or a device would block or never end. A
// picture that declares more pixels than the reader allows cannot be read
// either. The reader's own warnings are not for the user: the caller
// reports the failure. A file with the DICOM mark cannot be read.
cv::Mat readPicture(const std::string& path);

// Whether a file whose first `size` bytes are `start` carries the DICOM
// mark, "DICM" at byte 128. Debian's OpenCV hands such a file to a DICOM
// reader that aborts, or asks for gigabytes, on a damaged one, and no other
// build reads DICOM: readPicture cannot read such a file.
bool hasDicomMark(const unsigned char* start, std::size_t size);

// Which picture the shared images hold: loadPicture advances it, so what a
// view derives from srcImage and grayImage alone (the Canny view's blur and
// derivatives) stays valid while it is the generation it was derived at.
// 0 before the first picture.
extern unsigned pictureGeneration;

// Puts `picture` where the views read it: srcImage (sharing its pixels),
// its gray version in a buffer of its own, never the last picture's
// rewritten, and resultImage of its size; advances pictureGeneration.
void loadPicture(const cv::Mat& picture);
