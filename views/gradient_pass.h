// The gradient views' arithmetic, in one pass over a tile.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

// A separable first-derivative operator: `derivative` across the direction
// derived, `smoothing` along the other. Both have odd length; `derivative`
// is antisymmetric about its centre and `smoothing` symmetric.
struct DerivativeKernels {
    std::vector<int> derivative;
    std::vector<int> smoothing;
};

// Sobel's kernels for an aperture of 1, 3, 5 or 7: [-1 0 1] smoothed by the
// binomial of aperture - 2 taps across, the binomial of aperture taps along
// (for aperture 1, [-1 0 1] and [1]).
DerivativeKernels sobelKernels(int aperture);

// Scharr's: [-1 0 1] across, [3 10 3] along.
DerivativeKernels scharrKernels();

// The images a gradient view writes, all of the source's size: dx and dy
// CV_16SC3, the others CV_8UC3.
struct GradientImages {
    cv::Mat& dx;
    cv::Mat& dy;
    cv::Mat& absDx;
    cv::Mat& absDy;
    cv::Mat& result;
};

// Writes, inside `tile` of each image, for each channel of the CV_8UC3
// `source`, with pixels beyond its edges reflected about the edge pixel
// (BORDER_REFLECT_101) and those beyond the tile read from the source:
//   dx     = saturate_cast<short>(source correlated with `derivative` along x
//            and `smoothing` along y, + delta), and dy the same transposed:
//            what cv::Sobel and cv::Scharr give for CV_16S, scale 1;
//   absDx  = saturate_cast<uchar>(|dx|), absDy likewise: cv::convertScaleAbs;
//   result = (absDx + absDy) / 2 with halves rounded to even:
//            cv::addWeighted(absDx, 0.5, absDy, 0.5, 0).
// Tiles may be written in parallel.
void deriveTile(const cv::Mat& source, const DerivativeKernels& kernels, int delta,
                const cv::Rect& tile, const GradientImages& images);
