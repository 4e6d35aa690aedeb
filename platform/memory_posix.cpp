// The memory a process may ever have on Linux.
#include "workspace/run_memory.h"

#include "cgroup_memory.h"

#include <algorithm>

#include <sys/resource.h>
#include <sys/sysinfo.h>

std::uint64_t memoryThereIs()
{
    struct sysinfo machine {};
    sysinfo(&machine);
    // Widened before multiplying: 1048576 units of 4096 bytes are 4 GiB, which overflows a 32-bit
    // unsigned long.
    const std::uint64_t swap = static_cast<std::uint64_t>(machine.totalswap) * machine.mem_unit;
    std::uint64_t available =
        static_cast<std::uint64_t>(machine.totalram) * machine.mem_unit + swap;
    struct rlimit addressSpace {};
    // This limit and the cgroup's only lower the figure: 8 GiB under a 3 GiB address-space limit
    // gives 3 GiB.
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY)
        available = std::min<std::uint64_t>(available, addressSpace.rlim_cur);
    if (const auto cgroupLimit = cgroupMemoryLimit("", swap))
        available = std::min(available, *cgroupLimit);
    return available;
}
