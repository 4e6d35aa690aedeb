// In place of the display, for programs that run the views without windows:
// it keeps what each view last showed, by window title.
#pragma once

#include "views/show.h"

#include <map>
#include <string>

// What a view handed over: its image, or for an edge view the picture and
// the edges whose colours it shows.
struct ShownView {
    cv::Mat view;
    cv::Mat edges;  // empty but for an edge view
};

// The last view shown in each window since the program started.
extern std::map<std::string, ShownView> shownViews;
