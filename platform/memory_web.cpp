// The memory a page's program may ever have for a run: its WebAssembly
// memory's largest size, as the build set it, less what the page holds
// beside the run.
#include "workspace/run_memory.h"

#include <emscripten/heap.h>

namespace {

// The program's code, data and stacks, the picture's file, and the Canny
// detector's scratch (a byte a pixel), at the largest picture that fits:
// a whole session at 76 million pixels, in either build, had room to spare.
const std::uint64_t pageOwnMemory = std::uint64_t{160} << 20;

}  // namespace

std::uint64_t memoryThereIs()
{
    return emscripten_get_heap_max() - pageOwnMemory;
}
