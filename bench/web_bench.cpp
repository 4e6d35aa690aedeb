// Times each view of the program against the plain sequence of library
// calls on a 3840x2160 photo-like picture, as the median of five renders
// after a first one; the same source natively and in the browser.
//
//   web_bench [--plain-one-thread]
//
// Prints one line a case: "CASE VARIANT MILLISECONDS", VARIANT view or
// plain. With --plain-one-thread, only the plain sequences, on one thread.
#include "workspace/workspace.h"
#include "fixtures/pictures.h"
#include "fixtures/plain_views.h"
#include "views/views.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

double medianMilliseconds(const std::function<void()>& run)
{
    run();  // the first render allocates the images
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

struct Case {
    std::string name;
    std::function<void()> view, plain;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool plainOnly = argc > 1 && std::strcmp(argv[1], "--plain-one-thread") == 0;
    if (plainOnly)
        cv::setNumThreads(1);
    loadPicture(photoLikePicture(cv::Size(3840, 2160)));
    static PlainCanny plainCanny;
    static PlainGradient plainGradient;
    std::vector<Case> cases;
    for (int level : {1, 40, 120})
        cases.push_back({"canny/" + std::to_string(level),
                         [level] {
                             cannyLevel = level;
                             showCannyView(0, nullptr);
                         },
                         [level] { plainCannyView(srcImage, grayImage, level, plainCanny); }});
    for (int level = 0; level <= 3; ++level)
        cases.push_back({"sobel/" + std::to_string(level),
                         [level] {
                             sobelLevel = level;
                             showSobelView(0, nullptr);
                         },
                         [level] { plainSobelView(srcImage, level, plainGradient); }});
    cases.push_back({"scharr", [] { showScharrView(); },
                     [] { plainScharrView(srcImage, plainGradient); }});
    for (const Case& c : cases) {
        if (!plainOnly)
            std::printf("%s view %.3f\n", c.name.c_str(), medianMilliseconds(c.view));
        std::printf("%s plain %.3f\n", c.name.c_str(), medianMilliseconds(c.plain));
        std::fflush(stdout);
    }
    return 0;
}
