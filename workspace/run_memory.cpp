/*
 * Checks a picture's memory need, its pixel count times runBytesPerPixel, against the bytes
 * available, and words the refusal when the need is greater; an exact fit passes.
 */
#include "run_memory.h"

#include <cstdio>
#include <string>

std::string tooLargeReason(cv::Size pictureSize, std::uint64_t available)
{
    // Widened before multiplying: 50000 x 50000 is 2.5 billion pixels, past a 32-bit int.
    const std::uint64_t pixels = static_cast<std::uint64_t>(pictureSize.width) *
                                 static_cast<std::uint64_t>(pictureSize.height);
    const std::uint64_t needed = pixels * runBytesPerPixel;
    if (needed <= available)
        return {};
    const double gib = 1024.0 * 1024.0 * 1024.0;
    const double neededGib = static_cast<double>(needed) / gib;
    const double availableGib = static_cast<double>(available) / gib;
    // As many decimals as tell the two apart: a byte is 1e-9 GiB or more.
    char reason[160];
    // Needing 5.03 GiB with 5.01 there, one decimal prints 5.0 for both, so a second round gives
    // 5.03 and 5.01 and stops.
    for (int decimals = 1; decimals <= 10; ++decimals) {
        char neededText[32], availableText[32];
        std::snprintf(neededText, sizeof neededText, "%.*f", decimals, neededGib);
        std::snprintf(availableText, sizeof availableText, "%.*f", decimals, availableGib);
        std::snprintf(reason, sizeof reason,
                      "the picture is too large: %d x %d pixels need %s GiB of memory, "
                      "and there is %s GiB",
                      pictureSize.width, pictureSize.height, neededText, availableText);
        if (std::string(neededText) != availableText)
            break;
    }
    return reason;
}
