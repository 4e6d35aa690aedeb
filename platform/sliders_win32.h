// The window library's Win32 sliders, mended: it shortens a slider's label
// to a few bytes, cutting a UTF-8 character, and sets that again on every
// move, in a stock font that may lack Chinese glyphs (a western Windows has
// none in it); a slider keeps the width of its window before the window's
// first picture, so it can reach past the window's edge; and after every
// move it gives the keyboard to the picture, so no key moves a slider.
#pragma once

#include "display/window_layer.h"

#include <windows.h>

#include <string>

// Dots per inch where the window is; the screen's for no window.
int dpiOf(HWND window);

// Gives each slider label of the window its whole text whenever the
// library sets it: `label`, then the position and the slider's `maximum`
// as the Qt windows show them, "参数值： (001/120)", the position with as
// many digits as the maximum, then two spaces and the level's `meaning`.
// In a font of the GB2312 character set, which Windows resolves to one
// that has the label's Chinese glyphs on any locale.
void keepWholeLabels(HWND window, const std::string& label, int maximum, LevelMeaning meaning);

// Fits the sliders of the window to its width, right of their labels, each
// label as wide as its widest text.
void fitSliders(HWND window);

// Lets each slider of the window keep the keyboard once a click has given
// it, and has its keys move it as the Linux build's sliders move: the
// arrows a level, Page Up and Page Down five (as a click in the groove
// does), Home and End to the ends; Right, Up and Page Up raise the level.
void moveSlidersByKeyboard(HWND window);

// Whether `window` is one of the library's sliders.
bool isSlider(HWND window);
