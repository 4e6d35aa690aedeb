// Writes what every view shows for a picture, so that two builds of the
// program can be compared pixel for pixel.
//
//   views_dump PICTURE FOLDER
//
// Reads PICTURE as the program reads 1.jpg and writes FOLDER/<view>.png:
// canny-L for a few Canny levels L, sobel-L for every Sobel level, scharr.
#include "workspace/workspace.h"
#include "views/views.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: views_dump PICTURE FOLDER\n");
        return 2;
    }
    const cv::Mat picture = readPicture(argv[1]);
    if (picture.empty()) {
        std::fprintf(stderr, "views_dump: cannot read %s\n", argv[1]);
        return 1;
    }
    loadPicture(picture);
    const std::string folder = argv[2];
    const auto write = [&](const std::string& name) {
        if (!cv::imwrite(folder + "/" + name + ".png", resultImage))
            std::exit(1);
    };
    for (int level : {0, 1, 2, 3, 40, 120}) {
        cannyLevel = level;
        showCannyView(0, nullptr);
        write("canny-" + std::to_string(level));
    }
    for (int level = 0; level <= 3; ++level) {
        sobelLevel = level;
        showSobelView(0, nullptr);
        write("sobel-" + std::to_string(level));
    }
    showScharrView();
    write("scharr");
    return 0;
}
