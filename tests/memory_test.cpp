// The refusal of pictures too large for the machine.
#include "workspace/run_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(TooLargeReason, RefusesOnlyWhatCannotFit)
{
    const std::uint64_t gib = std::uint64_t{1} << 30;
    struct Case {
        cv::Size picture;
        std::uint64_t available;
        const char* reason;
    };
    const Case cases[] = {
        {{1000, 1000}, 1000 * 1000 * runBytesPerPixel, ""},
        {{1000, 1000}, 1000 * 1000 * runBytesPerPixel - 1,
         "the picture is too large: 1000 x 1000 pixels need 0.1 GiB of memory, "
         "and there is 0.1 GiB"},
        {{20000, 20000}, 6 * gib,
         "the picture is too large: 20000 x 20000 pixels need 20.1 GiB of memory, "
         "and there is 6.0 GiB"},
        // The reader's largest picture, 2^30 pixels, counted without overflow.
        {{32768, 32768}, 24 * gib,
         "the picture is too large: 32768 x 32768 pixels need 54.0 GiB of memory, "
         "and there is 24.0 GiB"},
        {{32768, 32768}, 64 * gib, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tooLargeReason(c.picture, c.available), c.reason)
            << c.picture << " in " << c.available << " bytes";
}

}  // namespace
