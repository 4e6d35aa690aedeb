// libFuzzer target: any bytes as the picture file, decoded as the program
// reads 1.jpg, then the three views rendered from it in-process.
#include "workspace/workspace.h"
#include "views/views.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (hasDicomMark(data, size))
        return 0;  // the program's load failure
    const cv::Mat bytes(1, static_cast<int>(size), CV_8UC1, const_cast<uint8_t*>(data));
    cv::Mat picture;
    try {
        picture = cv::imdecode(bytes, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return 0;  // refused by the reader: the program's load failure
    }
    if (picture.empty())
        return 0;
    loadPicture(picture);
    cannyLevel = static_cast<int>(size % 121);
    sobelLevel = static_cast<int>(size % 4);
    showCannyView(0, nullptr);
    showSobelView(0, nullptr);
    showScharrView();
    return 0;
}
