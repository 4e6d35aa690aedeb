// What each window layer (gui_qt.cpp, gui_win32.cpp) gives the parts that
// every platform shares (gui.cpp).
#pragma once

#include <string>

// A UTF-8 text as the window library takes it for a slider's label.
std::string libraryText(const std::string& utf8Text);

// Keeps the label of the slider just attached to the window `title` as
// `label` reads, where the library would show less of it.
void keepSliderLabel(const std::string& title, const std::string& label);

// Renders each slider's last move and draws what the mouse asked for, once
// the window library has handed over the queued input: each layer's key
// wait calls it after the library's.
void settleInput();
