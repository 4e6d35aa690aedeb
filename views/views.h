// The three edge views, each rendered from the shared images and shown in
// its own window (show.h). The gradient views render into resultImage and
// show it; the Canny view renders its edges into edgeMask (and resultImage
// as the picture through them) and shows the picture through the edges.
#pragma once

#include <string>

// Source colours on Canny's edges, black elsewhere; thresholds cannyLevel
// and 3 x cannyLevel. Slider callback: both arguments are ignored. Its
// readout at a pixel gives the gradient's magnitude and sector there, the
// thresholds and the verdict (canny_edges.h): "gradient 55, 45°; low 30,
// high 90: " then "strong", "weak, joins a strong edge", "weak, joins
// none", "suppressed by 60 at 13, 31" or "below low".
void showCannyView(int position, void* userData);

// What the Canny slider's level sets: "low 30, high 90".
std::string cannyLevelMeaning(int level);

// Mean of the absolute Sobel derivatives in x and y, per channel; aperture
// 2 x sobelLevel + 1. Slider callback: both arguments are ignored. Its
// readout at a pixel gives the signed derivatives there, per channel, with
// the delta of 1 that they carry, and the kernel: "dx B -3 G 240 R 5, dy B
// 21 G 160 R 1; Sobel aperture 5, delta 1".
void showSobelView(int position, void* userData);

// What the Sobel slider's level sets: "aperture 5".
std::string sobelLevelMeaning(int level);

// Mean of the absolute Scharr derivatives in x and y, per channel. Its
// readout gives the derivatives as the Sobel view's does: "dx B -3 G 240
// R 5, dy B 21 G 160 R 1; Scharr 3×3".
void showScharrView();
