// What the display draws through: the platform's window layer defines these
// (app/platform/gui*.cpp). Every window is named by its title.
#pragma once

#include <opencv2/highgui.hpp>

#include <string>

// Opens a window that shows `title` as its title, unless it is open. It
// takes the size of the first image it shows and keeps it.
void openWindow(const std::string& title);

// Shows `image` as it is in the window with this title, opening it first if
// needed; unless the user has closed it (windowClosed).
void showWindowImage(const std::string& title, const cv::Mat& image);

// Shows `image` in the window with this title, where the window shows an
// image of its size already that differs from it inside `changed` alone.
void showWindowImagePart(const std::string& title, const cv::Mat& image, cv::Rect changed);

// Hands the mouse's events in the window with this title to `onMouse`, in
// the window library's terms, at positions in the image it shows, with
// `userData`: the left button's press, move, release and double click, the
// pointer's moves with no button, and the vertical wheel; and calls
// `onLeave` when the pointer leaves the image. The library's own response
// to them, if any, is turned off.
void attachMouse(const std::string& title, cv::MouseCallback onMouse, void (*onLeave)(),
                 void* userData);

// Sets the caption that the window system shows for the window with this
// title. The window keeps its title as its name.
void setWindowCaption(const std::string& title, const std::string& caption);

// Whether the user has closed the window with this title. It stays closed:
// nothing opens or shows it again.
bool windowClosed(const std::string& title);

// The size of the picture area of the window with this title as the window
// system has made it, which a window manager may make other than the image
// shown asked for; empty before the window shows its first image.
cv::Size windowImageSize(const std::string& title);

// Calls `settle` each time the window library has handed over the input
// that was queued, before the program waits for more: the slider moves and
// mouse events of one batch are drawn once, at what the last of them asked.
void whenInputSettles(void (*settle)());
