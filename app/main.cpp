// edgescope: the picture "1.jpg" beside its Canny, Sobel and Scharr views,
// with a slider each for the Canny threshold and the Sobel aperture.
#include "console.h"
#include "display.h"
#include "gui.h"
#include "library_warnings.h"
#include "memory.h"
#include "workspace.h"

#include "views/views.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <exception>
#include <filesystem>

#include <unistd.h>

namespace {

const std::string bannerText =
    "\n\n\t嗯。运行成功，请调整滚动条观察图像效果~\n\n"
    "\t按下“q”键时，程序退出~!\n\n\n\t\t\t\t byTavrin";
const std::string inputFileName = "1.jpg";
const std::string loadFailureText = "Oh，no，读取srcImage错误~！ \n";
const std::string sourceWindowTitle = "【原始图】";
const std::string levelTrackbarLabel = "参数值：";

const int cannyLevelMaximum = 120;
const int sobelLevelMaximum = 3;
const int keyWaitDelay = 1;  // milliseconds
const char quitKey = 'q';

// The picture as 8-bit BGR, or empty when it cannot be read. Only regular
// files are read: a FIFO or a device would block or never end. The reader
// refuses pictures that declare more pixels than it allows by throwing; that
// picture cannot be read either. The reader's own warnings about a missing
// or refused file are not for the user; the caller reports the failure.
cv::Mat readPicture(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    cv::Mat picture;
    withoutLibraryWarnings([&] {
        try {
            picture = cv::imread(path, cv::IMREAD_COLOR);
        } catch (const cv::Exception&) {
            picture.release();
        }
    });
    return picture;
}

// Ends the program in one clear line when anything the program calls fails.
[[noreturn]] void reportUncaughtFault()
{
    std::string reason = "unknown fault";
    try {
        if (std::exception_ptr fault = std::current_exception())
            std::rethrow_exception(fault);
    } catch (const std::exception& fault) {
        reason = fault.what();
    } catch (...) {
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    for (char& c : reason)
        if (c == '\n')
            c = ' ';
    writeFaultLine(reason);
    _exit(1);
}

}  // namespace

int main()
{
    std::set_terminate(reportUncaughtFault);
    colourConsole();
    writeConsoleText(bannerText);

    srcImage = readPicture(inputFileName);
    if (!srcImage.data) {
        writeConsoleText(loadFailureText);
        return 0;
    }

    const std::string tooLarge = tooLargeReason(srcImage.size(), memoryThereIs());
    if (!tooLarge.empty()) {
        writeFaultLine(tooLarge);
        return 1;
    }

    const std::string noDisplay = chooseDisplay();
    if (!noDisplay.empty()) {
        writeFaultLine(noDisplay);
        return 1;
    }

    planDisplay(srcImage.size(), planWindows(srcImage.size()));
    openWindow(sourceWindowTitle);
    showInWindow(sourceWindowTitle, srcImage);
    resultImage.create(srcImage.rows, srcImage.cols, srcImage.type());
    cv::cvtColor(srcImage, grayImage, cv::COLOR_BGR2GRAY, 0);

    openWindow(cannyWindowTitle);
    openWindow(sobelWindowTitle);
    attachLevelTrackbar(levelTrackbarLabel, cannyWindowTitle, &cannyLevel,
                        cannyLevelMaximum, showCannyView);
    attachLevelTrackbar(levelTrackbarLabel, sobelWindowTitle, &sobelLevel,
                        sobelLevelMaximum, showSobelView);

    showCannyView(0, nullptr);
    showSobelView(0, nullptr);
    showScharrView();
    tileWindows({sourceWindowTitle, cannyWindowTitle, sobelWindowTitle, scharrWindowTitle});

    while (!isTypedKey(waitKeyWhileShown(keyWaitDelay), quitKey)) {
    }
    return 0;
}
