// The memory a page's program may ever have: its WebAssembly memory's
// largest size, as the build set it.
#include "workspace/run_memory.h"

#include <emscripten/heap.h>

std::uint64_t memoryThereIs()
{
    return emscripten_get_heap_max();
}
