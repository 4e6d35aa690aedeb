// Parallel rendering over rectangular tiles of the shared images.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>

// Calls `renderTile(tile)` for tiles that together cover an image of
// `size`, in parallel. A tile is a view into the full images, so the filters
// run on it still read the real pixels around it.
template <typename RenderTile>
void forEachTile(cv::Size size, const RenderTile& renderTile)
{
    // Many small tiles keep each tile's images in cache from one call to the
    // next; at least 8 rows each keeps the rows that filters read twice, at
    // tile edges, few.
    const int tileTarget = 16 * cv::getNumThreads();
    // Whole rows filter fastest. But each filter call allocates a few rows of
    // its tile's width, which a heap may map fresh from the system on every
    // call when they are large (Windows' does from 128 KB on): stripes of
    // fewer than 32 rows do too little work to carry that, so then the rows
    // are split as well, into tiles at most 512 columns wide.
    const bool shortStripes = size.height < 32 * tileTarget;
    const int columnBands = shortStripes ? (size.width + 511) / 512 : 1;
    const int rowBands = std::clamp(tileTarget / columnBands, 1, std::max(1, size.height / 8));
    const int tileCount = columnBands * rowBands;
    cv::parallel_for_(
        cv::Range(0, tileCount),
        [&](const cv::Range& tiles) {
            for (int tile = tiles.start; tile < tiles.end; ++tile) {
                const int row = tile / columnBands;
                const int column = tile % columnBands;
                const int top = row * size.height / rowBands;
                const int left = column * size.width / columnBands;
                renderTile(cv::Rect(left, top, (column + 1) * size.width / columnBands - left,
                                    (row + 1) * size.height / rowBands - top));
            }
        },
        tileCount);
}
