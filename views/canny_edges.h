// Canny's edges from a picture's derivatives, found in parallel bands.
#pragma once

#include <opencv2/core.hpp>

// The edges of the gray picture whose 16-bit derivatives are `dx` and `dy`,
// with the gradient's magnitude |dx| + |dy| and hysteresis between
// `lowThreshold` and `highThreshold`, into `edges`: 255 on an edge, 0
// elsewhere: pixel for pixel what the library's Canny gives from the same
// derivatives, with the edges followed in bands of rows in parallel.
void findCannyEdges(const cv::Mat& dx, const cv::Mat& dy, int lowThreshold, int highThreshold,
                    cv::Mat& edges);
