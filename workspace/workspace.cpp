/*
 * Holds the shared images and fills them in two steps. readPicture only returns a picture, empty
 * on failure, and leaves the shared images alone; loadPicture then publishes one, which must not
 * be empty, since the gray conversion throws on an empty image.
 */
#include "workspace.h"

#include "library_warnings.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>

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

unsigned pictureGeneration = 0;

const std::string sourceWindowTitle = "【原始图】";
const std::string cannyWindowTitle = "【效果图】Canny边缘检测";
const std::string sobelWindowTitle = "【效果图】Sobel边缘检测";
const std::string scharrWindowTitle = "【效果图】Scharr滤波器";

bool hasDicomMark(const unsigned char* start, std::size_t size)
{
    const std::size_t markAt = 128;
    // The size test comes first, so memcmp stays within the bytes given.
    return size >= markAt + 4 && std::memcmp(start + markAt, "DICM", 4) == 0;
}

cv::Mat readPicture(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    unsigned char start[132];
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(start), sizeof start);
    // gcount is what was really read, 0 if opening failed, so the unfilled rest of `start` is not
    // examined.
    if (hasDicomMark(start, static_cast<std::size_t>(file.gcount())))
        return {};
    cv::Mat picture;
    withoutLibraryWarnings([&] {
        try {
            picture = cv::imread(path, cv::IMREAD_COLOR);
        } catch (const cv::Exception&) {
            picture.release();
        }
    });
    return picture;
}

void loadPicture(const cv::Mat& picture)
{
    srcImage = picture;
    // Without this fresh header, cvtColor would reuse the buffer for a picture of equal size,
    // changing the pixels under any Mat that still shares them.
    grayImage = cv::Mat();
    cv::cvtColor(srcImage, grayImage, cv::COLOR_BGR2GRAY, 0);
    resultImage.create(srcImage.rows, srcImage.cols, srcImage.type());
    ++pictureGeneration;
}
