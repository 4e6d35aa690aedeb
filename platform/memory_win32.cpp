// The memory a process may ever have on Windows.
#include "workspace/run_memory.h"

#include <windows.h>

#include <algorithm>

std::uint64_t memoryThereIs()
{
    // The commit limit is physical memory plus the page files.
    MEMORYSTATUSEX machine{};
    machine.dwLength = sizeof machine;
    GlobalMemoryStatusEx(&machine);
    return std::min<std::uint64_t>(machine.ullTotalPageFile, machine.ullTotalVirtual);
}
