// The memory a process may ever have on Linux.
#include "memory.h"

#include <algorithm>

#include <sys/resource.h>
#include <sys/sysinfo.h>

std::uint64_t memoryThereIs()
{
    struct sysinfo machine {};
    sysinfo(&machine);
    // Both totals count units of `mem_unit` bytes; widening first avoids overflow where long has
    // 32 bits.
    std::uint64_t available =
        (static_cast<std::uint64_t>(machine.totalram) + machine.totalswap) * machine.mem_unit;
    struct rlimit addressSpace {};
    // A finite soft limit caps the result: 8 GiB under a 2 GiB limit gives 2.
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
        available = std::min<std::uint64_t>(available, addressSpace.rlim_cur);
    return available;
}
