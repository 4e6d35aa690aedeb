#include "run_memory.h"

#include <cstdio>

std::string tooLargeReason(cv::Size pictureSize, std::uint64_t available)
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(pictureSize.width) *
                                 static_cast<std::uint64_t>(pictureSize.height);
    const std::uint64_t needed = pixels * runBytesPerPixel;
    if (needed <= available)
        return {};
    const double gib = 1024.0 * 1024.0 * 1024.0;
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "the picture is too large: %d x %d pixels need %.1f GiB of memory, "
                  "and there is %.1f GiB",
                  pictureSize.width, pictureSize.height, static_cast<double>(needed) / gib,
                  static_cast<double>(available) / gib);
    return reason;
}
