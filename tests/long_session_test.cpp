// A long session: both sliders through every position, thousands of times,
// through the window library's own callback path. Memory stays flat and the
// views keep showing the same pictures for the same positions.
#include "display/window_layer.h"
#include "platform/window_system.h"
#include "workspace/workspace.h"
#include "fixtures/pictures.h"
#include "views/views.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

const std::string label = "参数值：";
const int rounds = 5000;

// AddressSanitizer holds freed memory back in quarantine, so resident memory
// grows under it whatever the program does; there only the pictures count.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(UNDER_ADDRESS_SANITIZER)
const bool residentMemoryIsMeaningful = false;
#else
const bool residentMemoryIsMeaningful = true;
#endif

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(LongSession, MemoryStaysFlatAndViewsRepeatThemselves)
{
    loadPicture(photoLikePicture({24, 16}));
    openWindow(cannyWindowTitle);
    openWindow(sobelWindowTitle);
    attachLevelTrackbar(label, cannyWindowTitle, &cannyLevel, 120, cannyLevelMeaning,
                        showCannyView);
    attachLevelTrackbar(label, sobelWindowTitle, &sobelLevel, 3, sobelLevelMeaning,
                        showSobelView);
    showCannyView(0, nullptr);
    showSobelView(0, nullptr);
    showScharrView();

    // Each round moves each slider through every position, then lets the
    // window library handle its events as the key wait does.
    struct Slider {
        const std::string& title;
        int maximum;
        std::vector<cv::Mat> pictures;  // what the view showed at each position
    };
    std::vector<Slider> sliders = {{cannyWindowTitle, 120, {}}, {sobelWindowTitle, 3, {}}};
    auto moveThroughEveryPosition = [&](bool record, bool compare) {
        for (Slider& slider : sliders)
            for (int position = 0; position <= slider.maximum; ++position) {
                // Every move changes the position (each round ends at the
                // maximum), so the library calls the view each time.
                cv::setTrackbarPos(label, windowHandle(slider.title), position);
                settleInput();
                if (record) {
                    slider.pictures.push_back(resultImage.clone());
                } else if (compare) {
                    ASSERT_TRUE(equalImages(resultImage, slider.pictures[size_t(position)]))
                        << slider.title << " at " << position;
                }
            }
        cv::pollKey();
    };

    moveThroughEveryPosition(true, false);
    for (const Slider& slider : sliders)
        ASSERT_FALSE(equalImages(slider.pictures.front(), slider.pictures.back()))
            << "the slider did not reach " << slider.title << "'s view";
    long afterHundred = 0;
    for (int round = 1; round < rounds; ++round) {
        moveThroughEveryPosition(false, round == rounds - 1);
        if (round == 100)
            afterHundred = residentBytes();
    }
    if (residentMemoryIsMeaningful) {
        EXPECT_LE(residentBytes() - afterHundred, 1L << 20) << "resident memory grew";
    }
}

}  // namespace
