// What each window layer (gui_qt.cpp, gui_win32.cpp, gui_web.cpp) gives the
// parts that every platform shares (gui.cpp).
#pragma once

#include <opencv2/highgui.hpp>

#include <string>

// Puts a slider labelled `label` from 0 to `maximum` on the window `title`,
// at `*level`. On each move it sets `*level` to the new position, then
// calls `onMove(position, userData)`.
void createSlider(const std::string& label, const std::string& title, int* level,
                  int maximum, cv::TrackbarCallback onMove, void* userData);

// Renders each slider's last move and draws what the mouse asked for, once
// the window library has handed over the queued input: each layer's key
// wait calls it after the library's.
void settleInput();
