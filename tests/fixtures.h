// Reproducible pictures for the tests and benchmarks, and the loading step
// of the main flow that puts one where the views read it.
#pragma once

#include "app/workspace.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

// Puts `picture` where the main flow puts a loaded picture.
inline void loadPicture(const cv::Mat& picture)
{
    srcImage = picture.clone();
    resultImage.create(srcImage.rows, srcImage.cols, srcImage.type());
    grayImage = cv::Mat();  // a new buffer, never the last picture's rewritten
    cv::cvtColor(srcImage, grayImage, cv::COLOR_BGR2GRAY, 0);
}

inline cv::Mat uniformPicture(cv::Size size, cv::Vec3b colour)
{
    return cv::Mat(size, CV_8UC3, cv::Scalar(colour[0], colour[1], colour[2]));
}

// Left of `stepColumn` one colour, from it on another.
inline cv::Mat stepPicture(cv::Size size, int stepColumn, cv::Vec3b left, cv::Vec3b right)
{
    cv::Mat picture = uniformPicture(size, left);
    picture.colRange(stepColumn, size.width).setTo(cv::Scalar(right[0], right[1], right[2]));
    return picture;
}

// Smooth ramps and waves, a disc and a box, under a little noise: edges of
// many strengths, like a photograph.
inline cv::Mat photoLikePicture(cv::Size size)
{
    cv::Mat picture(size, CV_8UC3);
    picture.forEach<cv::Vec3b>([](cv::Vec3b& pixel, const int* position) {
        const int y = position[0];
        const int x = position[1];
        pixel = cv::Vec3b(cv::saturate_cast<uchar>(60 + (2 * x) % 190),
                          cv::saturate_cast<uchar>(40 + (3 * y) % 210),
                          cv::saturate_cast<uchar>(128 + 100 * std::sin(0.3 * x + 0.2 * y)));
    });
    const int radius = std::max(1, std::min(size.width, size.height) / 4);
    cv::circle(picture, {size.width / 3, size.height / 2}, radius, cv::Scalar(250, 30, 200),
               cv::FILLED);
    cv::rectangle(picture, {size.width / 2, size.height / 5}, {size.width - 4, size.height - 5},
                  cv::Scalar(90, 110, 70), cv::FILLED);
    cv::Mat noise(size, CV_8UC3);
    cv::RNG(12345).fill(noise, cv::RNG::UNIFORM, 0, 24);
    return picture + noise;
}

// Gray bars of contrast 1, 3, 5, ... 255 on black, each 4 columns wide
// and as high as the picture, so that every edge strength from weak to
// strong is there and no edge touches another.
inline cv::Mat contrastLadder()
{
    cv::Mat picture(4, 128 * 8, CV_8UC3, cv::Scalar::all(0));
    for (int bar = 0; bar < 128; ++bar)
        picture.colRange(bar * 8 + 4, bar * 8 + 8).setTo(cv::Scalar::all(1 + 2 * bar));
    return picture;
}

inline cv::Mat randomPicture(cv::Size size, uint64_t seed)
{
    cv::Mat picture(size, CV_8UC3);
    cv::RNG(seed).fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

inline bool equalImages(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() &&
           cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}
