// The program's windows, sliders and keys, over the imaging library's
// window functions. Every window is named by its title; this layer keeps the
// window library's own faults out of the main flow and the views. It also
// defines what the display draws through (app/display/window_layer.h).
// gui.cpp holds what every platform shares; gui_qt.cpp and gui_win32.cpp
// the rest, each over its back end of the library.
#pragma once

#include "app/display/window_layer.h"

#include <opencv2/highgui.hpp>

#include <array>
#include <string>

// The window library's name for the window with this title: ASCII only,
// one name per title.
std::string windowHandle(const std::string& title);

// Sizes the windows for pictures of `pictureSize`, before the first opens,
// and returns the size of the image that each window shows: the picture's
// own when a 2x2 grid of windows holding it and a slider fits the screen's
// work area, otherwise the picture's scaled to fit a quarter of it.
cv::Size planWindows(cv::Size pictureSize);

// Places the four open windows once, by their outer frames, in a 2x2 grid
// at the top left of the screen's work area: `titles` in reading order.
void tileWindows(const std::array<std::string, 4>& titles);

// Attaches a slider to the window with this title. The library keeps
// `*level` equal to the slider's position; `onChange` is called once the
// queued input has been handed over, after one or more moves, with the
// last position.
void attachLevelTrackbar(const std::string& label, const std::string& title,
                         int* level, int maximum, cv::TrackbarCallback onChange);

// Whether a key code from cv::waitKey is `key` typed as itself: the window
// library reports Shift+q and Caps Lock q with q's code, this tells them apart.
bool isTypedKey(int keyCode, char key);

// cv::waitKey(delay) while any window is shown, but sleeping until an event
// comes, where the library's wait would wake every millisecond; then the
// input it handed over is settled (slider moves rendered, the mouse's asks
// drawn). Gives the next key typed in any of the program's windows, none
// lost to the library's own waits, or -1. Once the user has closed every
// window with the window system's close control no key can arrive; then
// this sleeps a tenth of a second instead and returns -1.
int waitKeyWhileShown(int delay);

// Chooses the window system that the windows open on, before the first
// window: empty when there is one, otherwise why not, in one line.
std::string chooseDisplay();
