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
    // Many small stripes keep each stripe's images in cache from one call to
    // the next; at least 8 rows each keeps the rows that filters read twice,
    // at stripe edges, few.
    const int stripeCount = std::clamp(rowCount / 8, 1, 16 * cv::getNumThreads());
    cv::parallel_for_(cv::Range(0, rowCount), renderRows, stripeCount);
}
