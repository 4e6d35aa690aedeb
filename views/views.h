// The three edge views, each rendered from the shared images and shown in
// its own window (show.h). The gradient views render into resultImage and
// show it; the Canny view renders its edges into edgeMask (and resultImage
// as the picture through them) and shows the picture through the edges.
#pragma once

// Source colours on Canny's edges, black elsewhere; thresholds cannyLevel
// and 3 x cannyLevel. Slider callback: both arguments are ignored.
void showCannyView(int position, void* userData);

// Mean of the absolute Sobel derivatives in x and y, per channel; aperture
// 2 x sobelLevel + 1. Slider callback: both arguments are ignored.
void showSobelView(int position, void* userData);

// Mean of the absolute Scharr derivatives in x and y, per channel.
void showScharrView();
