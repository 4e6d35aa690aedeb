/*
 * Plain arithmetic on sizes: the work area sets the picture's scale, and the frames' actual sizes
 * set the corners.
 */
#include "window_grid.h"

#include <algorithm>

cv::Size shownPictureSize(cv::Size picture, cv::Size workArea, cv::Size beside)
{
    const double quarterWidth = workArea.width / 2 - beside.width;
    const double quarterHeight = workArea.height / 2 - beside.height;
    // A 1600x800 picture in an 800x500 quarter takes the smaller of 0.5 and 0.625, giving 800x400.
    const double scale = std::min(quarterWidth / picture.width, quarterHeight / picture.height);
    if (scale >= 1)
        return picture;
    // Truncation, or a `beside` larger than the quarter, could otherwise give a side of 0 or less.
    return {std::max(1, static_cast<int>(picture.width * scale)),
            std::max(1, static_cast<int>(picture.height * scale))};
}

std::array<cv::Point, 4> gridPositions(cv::Point workAreaOrigin,
                                       const std::array<cv::Size, 4>& frames)
{
    const int secondColumn = workAreaOrigin.x + std::max(frames[0].width, frames[2].width);
    const int secondRow = workAreaOrigin.y + std::max(frames[0].height, frames[1].height);
    return {workAreaOrigin, cv::Point(secondColumn, workAreaOrigin.y),
            cv::Point(workAreaOrigin.x, secondRow), cv::Point(secondColumn, secondRow)};
}
