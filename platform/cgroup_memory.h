// The memory limit that Linux control groups set on this process, as
// containers, systemd services and CI runners use them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The least limit of the process's memory cgroup and each of its ancestors,
// in bytes of memory plus the swap that the group may use, of at most
// `swapBytes` (the machine's swap). The groups are found through
// `root`/proc/self/cgroup and the hierarchies mounted in
// `root`/proc/self/mountinfo, whose mount points are read below `root` too
// (empty: the real ones).
// - cgroup v2: memory.max plus memory.swap.max;
// - cgroup v1: memory.memsw.limit_in_bytes where it is set, otherwise
//   memory.limit_in_bytes plus swap.
// "max" and the kernel's no-limit values are no limit. What cannot be read
// is skipped. No value where no limit is set.
std::optional<std::uint64_t> cgroupMemoryLimit(const std::string& root, std::uint64_t swapBytes);
