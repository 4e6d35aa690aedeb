// Whether the machine can hold a run for a picture, asked before anything
// of the picture's size but the picture itself is allocated.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

// Bytes a run takes for each pixel of the picture: the fourteen shared images
// (48) and the copy of each gradient view that its window keeps to draw from
// once another view renders (6); the Canny window draws from the picture and
// the edges, and the window library's own images are the windows' size.
const std::uint64_t runBytesPerPixel = 48 + 2 * 3;

// The most memory the program could ever have: the least of physical memory
// plus swap, the address-space limit, and on Linux its control groups' limits.
std::uint64_t memoryThereIs();

// Empty when a run for a picture of `pictureSize` fits in `available`
// bytes; otherwise why not, in one line, in pixels and GiB, with as many
// decimals (one at least) as tell what is needed from what there is.
std::string tooLargeReason(cv::Size pictureSize, std::uint64_t available);
