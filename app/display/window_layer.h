// What the display draws through: the platform's window layer defines these
// (app/platform/gui*.cpp). Every window is named by its title.
#pragma once

#include <opencv2/highgui.hpp>

#include <string>

// Opens a window that shows `title` as its title, unless it is open. It
// takes the size of the first image it shows and keeps it.
void openWindow(const std::string& title);

// Shows `image` as it is in the window with this title, opening it first if
// needed.
void showWindowImage(const std::string& title, const cv::Mat& image);

// Hands the mouse's events in the window with this title to `onMouse`, in
// the window library's terms, at positions in the image it shows: the left
// button's press, move, release and double click, the pointer's moves with
// no button, and the vertical wheel; and calls `onLeave` when the pointer
// leaves the image. The library's own response to them, if any, is turned
// off.
void attachMouse(const std::string& title, cv::MouseCallback onMouse, void (*onLeave)());

// Sets the caption that the window system shows for the window with this
// title. The window keeps its title as its name.
void setWindowCaption(const std::string& title, const std::string& caption);
