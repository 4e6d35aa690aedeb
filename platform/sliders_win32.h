// The window library's Win32 sliders, mended: it shortens a slider's label
// to a few bytes, cutting a UTF-8 character, and sets that again on every
// move, in a stock font that may lack Chinese glyphs (a western Windows has
// none in it); and a slider keeps the width of its window before the
// window's first picture, so it can reach past the window's edge.
#pragma once

#include <windows.h>

#include <string>

// Dots per inch where the window is; the screen's for no window.
int dpiOf(HWND window);

// Gives each slider label of the window its whole text whenever the
// library sets it: `label`, then the position and the slider's `maximum`
// as the Qt windows show them, "参数值： (001/120)", the position with as
// many digits as the maximum. In a font of the GB2312 character set, which
// Windows resolves to one that has the label's Chinese glyphs on any locale.
void keepWholeLabels(HWND window, const std::string& label, int maximum);

// Fits the sliders of the window to its width, right of their labels.
void fitSliders(HWND window);
