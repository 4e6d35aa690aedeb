// The memory a process may ever have on Windows.
#include "workspace/run_memory.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The run's images are allocated one by one, each in a span of addresses of
// its own, and at the largest picture that x86 holds the largest of them
// take about 350 MB. The free address space is counted in blocks of this
// size: in blocks of 64 MiB, spans too short for those images counted too,
// and a 63-megapixel picture passed the check, then failed to allocate.
const SIZE_T addressBlock = SIZE_T{256} << 20;

// The addresses that the process can still reserve, counted in whole
// blocks, up to `enough`: on x86, with 4 GiB of addresses at most, the
// address space holds less than memory does.
std::uint64_t freeAddressSpace(std::uint64_t enough)
{
    std::vector<void*> reserved;
    std::uint64_t total = 0;
    while (total < enough) {
        void* block = VirtualAlloc(nullptr, addressBlock, MEM_RESERVE, PAGE_NOACCESS);
        if (block == nullptr)
            break;
        reserved.push_back(block);
        total += addressBlock;
    }
    for (void* block : reserved)
        VirtualFree(block, 0, MEM_RELEASE);
    return total;
}

}  // namespace

std::uint64_t memoryThereIs()
{
    // The commit limit is physical memory plus the page files.
    MEMORYSTATUSEX machine{};
    machine.dwLength = sizeof machine;
    GlobalMemoryStatusEx(&machine);
    const std::uint64_t memory = std::min<std::uint64_t>(machine.ullTotalPageFile,
                                                         machine.ullTotalVirtual);
    return std::min(memory, freeAddressSpace(memory));
}
