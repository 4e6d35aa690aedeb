// Parallel rendering over horizontal stripes of the shared images.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>

// Calls `renderRows(rows)` for stripes of whole rows that together cover
// 0 to `rowCount`, in parallel. A stripe is a view into the full images, so
// the filters run on it still read the real rows above and below it.
template <typename RenderRows>
void forEachStripe(int rowCount, const RenderRows& renderRows)
{
    // Stripes of at least 32 rows keep the rows that filters read twice, at
    // stripe edges, few; four stripes a thread even out uneven cores.
    const int stripeCount = std::clamp(rowCount / 32, 1, 4 * cv::getNumThreads());
    cv::parallel_for_(cv::Range(0, rowCount), renderRows, stripeCount);
}
