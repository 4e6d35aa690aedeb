#include "show_recorder.h"

std::map<std::string, ShownView> shownViews;

void showInWindow(const std::string& title, const cv::Mat& view, ReasonsAt)
{
    shownViews[title] = {view, cv::Mat()};
}

void showEdgesInWindow(const std::string& title, const cv::Mat& picture, const cv::Mat& edges,
                       ReasonsAt)
{
    shownViews[title] = {picture, edges};
}

// Nothing keeps resultImage to draw from, so nothing needs a copy.
void prepareResultImage(const std::string&) {}
