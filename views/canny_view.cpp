#include "views.h"

#include "canny_edges.h"
#include "show.h"
#include "tiles.h"

#include "workspace/workspace.h"

#include <opencv2/imgproc.hpp>

namespace {

int highThresholdOf(int lowThreshold)
{
    return 3 * lowThreshold;
}

// The low threshold of the edges shown, which the slider may since have
// left for a render to come.
int shownLowThreshold = 0;

// The pictureGeneration that cannyDx and cannyDy, the derivatives of the
// blurred gray picture, were derived at; none yet.
unsigned derivedAt = 0;

// The 3×3 blur of grayImage into edgeMask, then the derivatives that Canny
// takes of it (3×3 Sobel, edges replicated) into cannyDx and cannyDy.
void deriveBlurredGray()
{
    edgeMask.create(grayImage.size(), CV_8UC1);
    cannyDx.create(grayImage.size(), CV_16SC1);
    cannyDy.create(grayImage.size(), CV_16SC1);
    forEachTile(grayImage.size(), [](const cv::Rect& tile) {
        cv::Mat maskTile = edgeMask(tile);
        cv::blur(grayImage(tile), maskTile, cv::Size(3, 3), cv::Point(-1, -1),
                 cv::BORDER_DEFAULT);
    });
    // Once every tile of the blur is done.
    forEachTile(grayImage.size(), [](const cv::Rect& tile) {
        cv::Mat dxTile = cannyDx(tile);
        cv::Mat dyTile = cannyDy(tile);
        cv::Sobel(edgeMask(tile), dxTile, CV_16S, 1, 0, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
        cv::Sobel(edgeMask(tile), dyTile, CV_16S, 0, 1, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
    });
    derivedAt = pictureGeneration;
}

std::string verdictText(const CannyVerdict& verdict)
{
    switch (verdict.kind) {
    case CannyVerdict::belowLow:
        return "below low";
    case CannyVerdict::suppressed:
        return "suppressed by " + std::to_string(verdict.suppressorMagnitude) + " at " +
               std::to_string(verdict.suppressor.x) + ", " + std::to_string(verdict.suppressor.y);
    case CannyVerdict::strong:
        return "strong";
    case CannyVerdict::weakKept:
        return "weak, joins a strong edge";
    case CannyVerdict::weakDropped:
        break;
    }
    return "weak, joins none";
}

std::string cannyReasonsAt(cv::Point pixel)
{
    const int high = highThresholdOf(shownLowThreshold);
    const CannyVerdict verdict =
        cannyVerdictAt(cannyDx, cannyDy, shownLowThreshold, high, edgeMask, pixel);
    return "gradient " + std::to_string(verdict.magnitude) + ", " +
           std::to_string(static_cast<int>(verdict.sector)) + "°; " +
           cannyLevelMeaning(shownLowThreshold) + ": " + verdictText(verdict);
}

}  // namespace

std::string cannyLevelMeaning(int level)
{
    return "low " + std::to_string(level) + ", high " + std::to_string(highThresholdOf(level));
}

void showCannyView(int, void*)
{
    // The blur and its derivatives depend on the picture alone: the first
    // render for a picture computes them, and a slider move after it runs
    // only what depends on the threshold.
    if (derivedAt != pictureGeneration)
        deriveBlurredGray();
    prepareResultImage(cannyWindowTitle);
    resultImage.create(srcImage.size(), CV_8UC3);

    shownLowThreshold = cannyLevel;
    findCannyEdges(cannyDx, cannyDy, shownLowThreshold, highThresholdOf(shownLowThreshold),
                   edgeMask);

    forEachTile(srcImage.size(), [](const cv::Rect& tile) {
        cv::Mat resultTile = resultImage(tile);
        resultTile = cv::Scalar::all(0);
        srcImage(tile).copyTo(resultTile, edgeMask(tile));
    });
    // The window draws from the picture and the edges, which stay as they
    // are until the next render: it needs no copy of resultImage.
    showEdgesInWindow(cannyWindowTitle, srcImage, edgeMask, cannyReasonsAt);
}
