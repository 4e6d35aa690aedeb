// The sliders of the desktop platforms: the window library's own.
#include "gui.h"
#include "gui_desktop.h"
#include "gui_platform.h"

#include "app/library_warnings.h"

void createSlider(const std::string& label, const std::string& title, int* level,
                  int maximum, cv::TrackbarCallback onMove, void* userData)
{
    // The library warns that a bound level cell is deprecated; the cell is
    // what the views read, so the warning is not for the user.
    withoutLibraryWarnings([&] {
        cv::createTrackbar(libraryText(label), windowHandle(title), level, maximum, onMove,
                           userData);
    });
    keepSliderLabel(title, label);
}
