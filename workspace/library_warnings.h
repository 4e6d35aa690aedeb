// Muting the imaging library's own log around calls whose warnings are not
// for the user: the program reports those outcomes itself.
#pragma once

#include <opencv2/core/utils/logger.hpp>

// Runs `call` with the imaging library's log muted below errors, and gives
// the log its level back however `call` ends, by a throw too.
template <typename Call>
void withoutLibraryWarnings(const Call& call)
{
    using namespace cv::utils::logging;
    struct LevelRestorer {
        LogLevel previous;
        ~LevelRestorer() { setLogLevel(previous); }
    } restorer{setLogLevel(LOG_LEVEL_ERROR)};
    call();
}
