// Times each view against the plain sequence of library calls and against
// the memory floor, on photo-like pictures from VGA to 24 megapixels, each
// shown in 960x540 windows; and the display alone: one view's window after
// a slider move, and a wheel step that draws all four windows again.
//
//   views_bench [--pictures=DIR] [Google Benchmark flags]
//
// With --pictures, the pictures are also written to DIR as WxH.png so that
// other programs can be timed on the same pixels.
#include "display/display.h"
#include "display/window_layer.h"
#include "platform/window_system.h"
#include "workspace/workspace.h"
#include "fixtures/pictures.h"
#include "fixtures/plain_views.h"
#include "views/views.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<cv::Size> pictureSizes = {{640, 480}, {1920, 1080}, {3840, 2160}, {6000, 4000}};
const std::vector<cv::Size> displaySizes = {{600, 400}, {3840, 2160}, {6000, 4000}};
const cv::Size windowSize(960, 540);

void usePicture(cv::Size size)
{
    static std::map<std::pair<int, int>, cv::Mat> pictures;
    cv::Mat& picture = pictures[{size.width, size.height}];
    if (picture.empty())
        picture = photoLikePicture(size);
    if (srcImage.size() != size) {
        loadPicture(picture);
        planDisplay(size, windowSize);
    }
}

// Wheel steps at the middle of a window, as the window library reports them.
void turnWheel(int steps)
{
    onDisplayMouse(cv::EVENT_MOUSEWHEEL, windowSize.width / 2, windowSize.height / 2,
                   steps * 120 * 65536, nullptr);
    settleDisplay();
}

// The four windows showing the picture and its views, zoomed out to the
// whole picture, or zoomed in from it past 1:1.
void showAllViews(cv::Size size, bool zoomedIn)
{
    usePicture(size);
    showInWindow(sourceWindowTitle, srcImage);
    showCannyView(0, nullptr);
    showScharrView();
    showSobelView(0, nullptr);
    onDisplayMouse(cv::EVENT_LBUTTONDBLCLK, 0, 0, 0, nullptr);
    settleDisplay();
    if (zoomedIn) {
        const double whole = std::min(double(windowSize.width) / size.width,
                                      double(windowSize.height) / size.height);
        turnWheel(1 + static_cast<int>(std::ceil(std::log(1 / whole) / std::log(1.25))));
    }
    onDisplayLeave();
    settleDisplay();
}

void registerDisplay(cv::Size size, const std::string& sizeName)
{
    for (const bool zoomedIn : {false, true}) {
        const std::string zoom = zoomedIn ? "in" : "out";
        // A slider move's display step: its view, rendered into resultImage,
        // drawn into its window.
        const std::pair<const char*, std::function<void()>> views[] = {
            {"picture", [] { showInWindow(sourceWindowTitle, srcImage); }},
            {"canny", [] { showEdgesInWindow(cannyWindowTitle, srcImage, edgeMask, nullptr); }},
            {"sobel", [] { showInWindow(sobelWindowTitle, resultImage); }},
            {"scharr", [] { showInWindow(scharrWindowTitle, resultImage); }},
        };
        for (const auto& [view, show] : views)
            benchmark::RegisterBenchmark(
                ("display/" + std::string(view) + "/" + zoom + "/" + sizeName).c_str(),
                [size, zoomedIn, view = std::string(view), show = show](benchmark::State& state) {
                    showAllViews(size, zoomedIn);
                    // At the level of the render that the report divides by.
                    if (view == "canny") {
                        cannyLevel = 120;
                        showCannyView(0, nullptr);
                        cannyLevel = 1;
                    }
                    else if (view == "scharr")
                        showScharrView();
                    for (auto _ : state)
                        show();
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2);
        // The Sobel window after a slider move, and the copy of its view that
        // the first move of another slider then takes before it renders.
        if (!zoomedIn)
            benchmark::RegisterBenchmark(("handover/sobel/out/" + sizeName).c_str(),
                                         [size](benchmark::State& state) {
                                             showAllViews(size, false);
                                             for (auto _ : state) {
                                                 showInWindow(sobelWindowTitle, resultImage);
                                                 prepareResultImage(cannyWindowTitle);
                                             }
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2);
        // The pointer moved from one picture pixel to another: all four
        // windows marked again, their captions set.
        benchmark::RegisterBenchmark(("pointer/all/" + zoom + "/" + sizeName).c_str(),
                                     [size, zoomedIn](benchmark::State& state) {
                                         showAllViews(size, zoomedIn);
                                         const cv::Point middle(windowSize.width / 2,
                                                                windowSize.height / 2);
                                         int turn = 0;
                                         for (auto _ : state) {
                                             const cv::Point at = middle + cv::Point(40, 30) * turn;
                                             onDisplayMouse(cv::EVENT_MOUSEMOVE, at.x, at.y, 0,
                                                            nullptr);
                                             settleDisplay();
                                             turn = 1 - turn;
                                         }
                                         onDisplayLeave();
                                         settleDisplay();
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2);
        // A wheel step in, then one back out: each draws all four windows.
        benchmark::RegisterBenchmark(("wheel/all/" + zoom + "/" + sizeName).c_str(),
                                     [size, zoomedIn](benchmark::State& state) {
                                         showAllViews(size, zoomedIn);
                                         int steps = 1;
                                         for (auto _ : state) {
                                             turnWheel(steps);
                                             steps = -steps;
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2);
    }
}

// The memory floor: one parallel pass over the rows that reads the view's
// inputs once and writes every byte the view writes.
void gradientFloor(cv::Mat& dx, cv::Mat& dy, cv::Mat& absDx, cv::Mat& absDy)
{
    dx.create(srcImage.size(), CV_16SC3);
    dy.create(srcImage.size(), CV_16SC3);
    absDx.create(srcImage.size(), CV_8UC3);
    absDy.create(srcImage.size(), CV_8UC3);
    const int width = srcImage.cols * 3;
    cv::parallel_for_(cv::Range(0, srcImage.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* source = srcImage.ptr<uchar>(y);
            short* dxRow = dx.ptr<short>(y);
            short* dyRow = dy.ptr<short>(y);
            uchar* absDxRow = absDx.ptr<uchar>(y);
            uchar* absDyRow = absDy.ptr<uchar>(y);
            uchar* resultRow = resultImage.ptr<uchar>(y);
            for (int i = 0; i < width; ++i) {
                const uchar value = source[i];
                dxRow[i] = static_cast<short>(value);
                dyRow[i] = static_cast<short>(-value);
                absDxRow[i] = value;
                absDyRow[i] = static_cast<uchar>(value ^ 1);
                resultRow[i] = static_cast<uchar>(value >> 1);
            }
        }
    });
}

void cannyFloor()
{
    edgeMask.create(grayImage.size(), CV_8UC1);
    cv::parallel_for_(cv::Range(0, srcImage.rows), [](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* gray = grayImage.ptr<uchar>(y);
            const uchar* source = srcImage.ptr<uchar>(y);
            uchar* mask = edgeMask.ptr<uchar>(y);
            uchar* resultRow = resultImage.ptr<uchar>(y);
            for (int x = 0; x < srcImage.cols; ++x) {
                const uchar edge = gray[x] > 128 ? 255 : 0;
                mask[x] = edge;
                for (int c = 0; c < 3; ++c)
                    resultRow[3 * x + c] = source[3 * x + c] & edge;
            }
        }
    });
}

struct Case {
    std::string name;                    // e.g. "sobel/3"
    std::function<void()> view;          // the real view operation
    std::function<void()> baseline;      // the plain sequence, shown the same way
    std::function<void()> floor;         // the memory floor
};

std::vector<Case> cases()
{
    static PlainCanny plainCanny;
    static PlainGradient plainGradient;
    std::vector<Case> all;
    for (int level : {1, 40, 120})
        all.push_back({"canny/" + std::to_string(level),
                       [level] {
                           cannyLevel = level;
                           showCannyView(0, nullptr);
                       },
                       [level] {
                           plainCannyView(srcImage, grayImage, level, plainCanny);
                           cv::imshow(windowHandle(cannyWindowTitle), plainCanny.result);
                       },
                       [] { cannyFloor(); }});
    for (int level = 0; level <= 3; ++level)
        all.push_back({"sobel/" + std::to_string(level),
                       [level] {
                           sobelLevel = level;
                           showSobelView(0, nullptr);
                       },
                       [level] {
                           plainSobelView(srcImage, level, plainGradient);
                           cv::imshow(windowHandle(sobelWindowTitle), plainGradient.result);
                       },
                       [] { gradientFloor(sobelDx, sobelDy, sobelAbsDx, sobelAbsDy); }});
    all.push_back({"scharr",
                   [] { showScharrView(); },
                   [] {
                       plainScharrView(srcImage, plainGradient);
                       cv::imshow(windowHandle(scharrWindowTitle), plainGradient.result);
                   },
                   [] { gradientFloor(scharrDx, scharrDy, scharrAbsDx, scharrAbsDy); }});
    return all;
}

// The window library's show alone, which every view and baseline ends with.
void registerShow(cv::Size size, const std::string& sizeName)
{
    benchmark::RegisterBenchmark(("show/imshow/" + sizeName).c_str(),
                                 [size](benchmark::State& state) {
                                     usePicture(size);
                                     for (auto _ : state)
                                         showWindowImage(scharrWindowTitle, resultImage);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.2);
}

void registerAll()
{
    for (const cv::Size size : displaySizes)
        registerDisplay(size, std::to_string(size.width) + "x" + std::to_string(size.height));
    for (const cv::Size size : pictureSizes) {
        const std::string sizeName = std::to_string(size.width) + "x" + std::to_string(size.height);
        registerShow(size, sizeName);
        for (const Case& c : cases()) {
            const std::pair<const char*, std::function<void()>> variants[] = {
                {"view", c.view}, {"baseline", c.baseline}, {"floor", c.floor}};
            for (const auto& [variant, run] : variants) {
                benchmark::RegisterBenchmark(
                    (std::string(variant) + "/" + c.name + "/" + sizeName).c_str(),
                    [size, run = run](benchmark::State& state) {
                        usePicture(size);
                        run();  // the first render at a size allocates the images
                        for (auto _ : state)
                            run();
                        state.counters["megapixels"] = size.area() / 1e6;
                        state.counters["threads"] = cv::getNumThreads();
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(0.2);
            }
        }
    }
}

void writePictures(const std::string& folder)
{
    for (const cv::Size size : pictureSizes)
        cv::imwrite(folder + "/" + std::to_string(size.width) + "x" +
                        std::to_string(size.height) + ".png",
                    photoLikePicture(size));
}

}  // namespace

int main(int argc, char** argv)
{
    static char offscreen[] = "QT_QPA_PLATFORM=offscreen";
    putenv(offscreen);  // where the windows are Qt's, they need no display
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
            writePictures(argv[i] + 11);
        } else {
            std::fprintf(stderr, "views_bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
