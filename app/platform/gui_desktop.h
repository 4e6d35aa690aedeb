// What the desktop window layers (gui_qt.cpp, gui_win32.cpp) give the
// sliders that the window library makes for both (gui_desktop.cpp).
#pragma once

#include <string>

// A UTF-8 text as the window library takes it for a slider's label.
std::string libraryText(const std::string& utf8Text);

// Keeps the label of the slider just attached to the window `title` as
// `label` reads, where the library would show less of it.
void keepSliderLabel(const std::string& title, const std::string& label);
