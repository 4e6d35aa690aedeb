// The window layer as the program uses it: windows, sliders and keys over
// the imaging library's window functions, on the platform's window system.
// Every window is named by its title. platform/window_layer.cpp defines
// what all platforms share, over the hooks of platform/window_system.h;
// each platform's window system defines attachMouse and chooseDisplay.
// The display draws through it, and the main flow opens, places and waits
// with it; it keeps the window library's own faults out of both.
#pragma once

#include <opencv2/highgui.hpp>

#include <array>
#include <string>

// Chooses the window system that the windows open on, before the first
// window: empty when there is one, otherwise why not, in one line.
std::string chooseDisplay();

// Sizes the windows for pictures of `pictureSize`, once the four windows
// are open with their sliders and before the first image shows, and
// returns the size of the image that each window shows: the picture's own
// when a 2x2 grid of the windows holding it fits the screen's work area,
// with the room that the window manager's frames, the sliders and the
// readout lines really take, otherwise the picture's scaled to fit a
// quarter of it with that room.
cv::Size planWindows(cv::Size pictureSize);

// Opens a window that shows `title` as its title, unless it is open or the
// user has closed it. It takes the size of the first image it shows.
void openWindow(const std::string& title);

// Places the four open windows once, by their outer frames, in a 2x2 grid
// at the top left of the screen's work area: `titles` in reading order.
// Where the window system lets no program place windows, it leaves them.
void tileWindows(const std::array<std::string, 4>& titles);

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

// Shows what the pointer reads in the window with this title, unless the
// user has closed it: on the window's readout line below its picture, which
// no title bar cuts, where the window system has one; and in its caption,
// after the title and two spaces. An empty readout leaves the line blank
// and the caption the title. The window keeps its title as its name.
void showWindowReadout(const std::string& title, const std::string& readout);

// Whether the user has closed the window with this title. It stays closed:
// nothing opens or shows it again.
bool windowClosed(const std::string& title);

// The size of the picture area of the window with this title as the window
// system has made it, which a window manager may make other than the image
// shown asked for; empty before the window shows its first image, and for a
// closed window.
cv::Size windowImageSize(const std::string& title);

// What a slider's level sets, in a few words: "low 30, high 90".
using LevelMeaning = std::string (*)(int level);

// Attaches a slider to the window with this title. The library keeps
// `*level` equal to the slider's position; `onChange` is called once the
// queued input has been handed over, after one or more moves, with the
// last position. Where the window shows the slider's position, the
// `meaning` of that level follows it.
void attachLevelTrackbar(const std::string& label, const std::string& title, int* level,
                         int maximum, LevelMeaning meaning, cv::TrackbarCallback onChange);

// Calls `settle` each time the window library has handed over the input
// that was queued, before the program waits for more: the slider moves and
// mouse events of one batch are drawn once, at what the last of them asked.
void whenInputSettles(void (*settle)());

// Waits for input while any window is shown, sleeping until an event comes,
// for at most `delay` milliseconds once it has; then settles the input it
// handed over (slider moves rendered, the mouse's asks drawn). Returns the
// next character typed in any of the program's windows, none lost to the
// library's own waits: an ASCII character as its code ('q', and 'Q' for
// Shift+q or Caps Lock q), any other as a code that no ASCII character
// has; -1 when none was typed. Once the user has closed every window no key
// can arrive: then it sleeps a tenth of a second and returns -1.
int waitKeyWhileShown(int delay);
