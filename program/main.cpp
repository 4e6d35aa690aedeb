// edgescope: the picture "1.jpg" beside its Canny, Sobel and Scharr views,
// with a slider each for the Canny threshold and the Sobel aperture.
#include "workspace/run_memory.h"
#include "workspace/workspace.h"

#include "display/display.h"
#include "display/window_layer.h"
#include "platform/console.h"
#include "views/views.h"

#include <exception>

namespace {

const std::string bannerText =
    "\n\n\t嗯。运行成功，请调整滚动条观察图像效果~\n\n"
    "\t按下“q”键时，程序退出~!\n\n\n\t\t\t\t byTavrin";
const std::string inputFileName = "1.jpg";
const std::string loadFailureText = "Oh，no，读取srcImage错误~！ \n";
const std::string levelTrackbarLabel = "参数值：";

const int keyWaitDelay = 1;  // milliseconds
const char quitKey = 'q';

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
    endWithFault(reason);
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

    for (const std::string& title :
         {sourceWindowTitle, cannyWindowTitle, sobelWindowTitle, scharrWindowTitle})
        openWindow(title);
    attachLevelTrackbar(levelTrackbarLabel, cannyWindowTitle, &cannyLevel, cannyLevelMaximum,
                        cannyLevelMeaning, showCannyView);
    attachLevelTrackbar(levelTrackbarLabel, sobelWindowTitle, &sobelLevel, sobelLevelMaximum,
                        sobelLevelMeaning, showSobelView);
    planDisplay(srcImage.size(), planWindows(srcImage.size()));

    showInWindow(sourceWindowTitle, srcImage);
    loadPicture(srcImage);
    showCannyView(0, nullptr);
    showSobelView(0, nullptr);
    showScharrView();
    tileWindows({sourceWindowTitle, cannyWindowTitle, sobelWindowTitle, scharrWindowTitle});

    while (waitKeyWhileShown(keyWaitDelay) != quitKey) {
    }
    // The pointer's marks and readouts go: where the windows outlive the
    // program (the page's), they show the views alone.
    onDisplayLeave();
    settleDisplay();
    return 0;
}
