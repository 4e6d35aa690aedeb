// The three edge views. Each renders from the shared images into
// resultImage and shows it in its own window.
#pragma once

// Source colours on Canny's edges, black elsewhere; thresholds cannyLevel
// and 3 x cannyLevel. Slider callback: both arguments are ignored.
void showCannyView(int position, void* userData);

// Mean of the absolute Sobel derivatives in x and y, per channel; aperture
// 2 x sobelLevel + 1. Slider callback: both arguments are ignored.
void showSobelView(int position, void* userData);

// Mean of the absolute Scharr derivatives in x and y, per channel.
void showScharrView();
