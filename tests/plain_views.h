// The views as one plain sequence of library calls over the whole picture,
// into images of the caller's: what the tiled views must equal.
#pragma once

#include <opencv2/imgproc.hpp>

// Callers can pass the same struct again: OpenCV reallocates a Mat only when its size or type
// changes.
struct PlainCanny {
    cv::Mat edgeMask, result;
};

struct PlainGradient {
    cv::Mat dx, dy, absDx, absDy, result;
};

inline void plainCannyView(const cv::Mat& source, const cv::Mat& gray, int level,
                           PlainCanny& out)
{
    cv::blur(gray, out.edgeMask, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_DEFAULT);
    // Runs in place on the blurred gray; level 40 gives thresholds 40 and 120.
    cv::Canny(out.edgeMask, out.edgeMask, level, 3 * level, 3, false);
    out.result.create(source.size(), source.type());
    // create() keeps old pixels when the size matches, and the masked copy writes only edges, so
    // the rest must be blackened first.
    out.result = cv::Scalar::all(0);
    source.copyTo(out.result, out.edgeMask);
}

inline void plainSobelView(const cv::Mat& source, int level, PlainGradient& out)
{
    // Keeps the aperture odd, as Sobel requires: levels 0 to 3 give 1, 3, 5, 7.
    const int aperture = 2 * level + 1;
    // Signed 16-bit output keeps falling slopes. The last 1.0 is an offset added before the
    // absolute value, so flat areas give 1 and a slope of -1 gives 0.
    cv::Sobel(source, out.dx, CV_16S, 1, 0, aperture, 1.0, 1.0, cv::BORDER_DEFAULT);
    cv::convertScaleAbs(out.dx, out.absDx, 1.0, 0.0);
    cv::Sobel(source, out.dy, CV_16S, 0, 1, aperture, 1.0, 1.0, cv::BORDER_DEFAULT);
    cv::convertScaleAbs(out.dy, out.absDy, 1.0, 0.0);
    cv::addWeighted(out.absDx, 0.5, out.absDy, 0.5, 0.0, out.result, -1);
}

inline void plainScharrView(const cv::Mat& source, PlainGradient& out)
{
    // Scharr's kernel is fixed at 3x3, hence no level; with offset 0.0 flat areas stay 0.
    cv::Scharr(source, out.dx, CV_16S, 1, 0, 1.0, 0.0, cv::BORDER_DEFAULT);
    cv::convertScaleAbs(out.dx, out.absDx, 1.0, 0.0);
    cv::Scharr(source, out.dy, CV_16S, 0, 1, 1.0, 0.0, cv::BORDER_DEFAULT);
    cv::convertScaleAbs(out.dy, out.absDy, 1.0, 0.0);
    cv::addWeighted(out.absDx, 0.5, out.absDy, 0.5, 0.0, out.result, -1);
}
