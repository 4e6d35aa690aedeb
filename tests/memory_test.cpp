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
        // One byte short: told apart to the last decimal that it takes.
        {{1000, 1000}, 1000 * 1000 * runBytesPerPixel - 1,
         "the picture is too large: 1000 x 1000 pixels need 0.050291419 GiB of memory, "
         "and there is 0.050291418 GiB"},
        // The page's 4 GiB, and a picture just above what fits it.
        {{10000, 8000}, 4 * gib,
         "the picture is too large: 10000 x 8000 pixels need 4.02 GiB of memory, "
         "and there is 4.00 GiB"},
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
