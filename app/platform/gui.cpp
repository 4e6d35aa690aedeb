// The parts of the window layer that are the same on every platform.
#include "gui.h"

#include "gui_platform.h"

#include "app/library_warnings.h"

void showWindowImage(const std::string& title, const cv::Mat& image)
{
    openWindow(title);
    cv::imshow(windowHandle(title), image);
}

void attachLevelTrackbar(const std::string& label, const std::string& title,
                         int* level, int maximum, cv::TrackbarCallback onChange)
{
    // The library warns that a bound level cell is deprecated; the cell is
    // what the views read, so the warning is not for the user.
    withoutLibraryWarnings([&] {
        cv::createTrackbar(libraryText(label), windowHandle(title), level, maximum, onChange,
                           nullptr);
    });
    keepSliderLabel(title, label);
}
