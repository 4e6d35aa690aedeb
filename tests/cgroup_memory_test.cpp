// The memory limits of control groups, read from fake /proc and cgroup trees.
#include "platform/cgroup_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;

const std::uint64_t gib = std::uint64_t{1} << 30;
// What a v1 group without a limit reads: 2^63 less 4096, the largest signed 64-bit number rounded
// down to a page. It is a number like any other in the file, so the code under test has to
// recognise it as no limit.
const std::string noLimitV1 = "9223372036854771712";

// In a mountinfo line the fourth field is the part of the hierarchy that the mount shows and the
// fifth the mount point. After the dash come the file system type, the source and the options,
// which for v1 name the controllers. The cpu line is a v1 mount without the memory controller.
const std::string v1Mounts =
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n";
// The optional field shared:9 stands before the dash, so the fields after it have no fixed
// position in the line.
const std::string v2Mounts = "42 32 0:39 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw\n";
const std::string hybridMounts =
    v1Mounts + "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// One fake machine: its two /proc files, the limit files by absolute path as the machine would see
// them, and its swap in bytes. An expected nullopt means that no limit applies or none can be
// found.
struct Case {
    const char* name;
    std::string cgroup;     // /proc/self/cgroup
    std::string mountinfo;  // /proc/self/mountinfo
    std::map<std::string, std::string> files;
    std::uint64_t swap;
    std::optional<std::uint64_t> expected;
};

// Ends in a newline, as the kernel's own limit files do.
std::string bytes(std::uint64_t value)
{
    return std::to_string(value) + "\n";
}

// Gives each test a directory that stands in for the root of the file system, so that no real
// /proc or cgroup file is read or changed.
class CgroupTree : public testing::Test {
protected:
    void SetUp() override
    {
        // Only picks the name, random so that test runs at the same time do not share a tree;
        // write() creates the directories.
        root = fs::temp_directory_path() /
               ("edgescope-cgroup-" + std::to_string(std::random_device()()));
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& path, const std::string& text)
    {
        // The leading slash has to go: joining root with an absolute path would drop root and name
        // the real file.
        const fs::path file = root / fs::path(path).relative_path();
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before anything reads it.
        std::ofstream(file) << text;
    }

    fs::path root;
};

// The limit is memory plus usable swap, and the lowest along the path from the group to the root
// wins. With 2 GiB of memory, v2 swap "max" and half a GiB of swap in the machine, 2.5 GiB is
// expected; with 8 GiB of swap allowed but none in the machine, 2 GiB. For /a/b/c in v1, the 1 GiB
// of /a/b beats the 4 GiB of /a.
TEST_F(CgroupTree, TheLeastLimitOfTheGroupAndItsAncestors)
{
    // Where a mount shows only /docker/abc, that group's files lie at the mount point itself, and
    // /other cannot be seen through it, so it gets no limit. The \\040 in a mount point is
    // mountinfo's octal escape for a space, and the file is written under the unescaped name.
    const Case cases[] = {
        {"v1 limit plus swap", "4:memory:/a\n1:cpu:/\n", v1Mounts,
         {{"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", bytes(2 * gib)},
          {"/sys/fs/cgroup/memory/a/memory.memsw.limit_in_bytes", noLimitV1},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", noLimitV1}},
         gib, 3 * gib},
        {"v1 memory with swap where it is set", "4:memory:/a\n", v1Mounts,
         {{"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", bytes(2 * gib)},
          {"/sys/fs/cgroup/memory/a/memory.memsw.limit_in_bytes", bytes(2 * gib + 5)}},
         8 * gib, 2 * gib + 5},
        {"v1 nested: an ancestor's lower limit", "4:memory:/a/b/c\n", v1Mounts,
         {{"/sys/fs/cgroup/memory/a/b/c/memory.limit_in_bytes", noLimitV1},
          {"/sys/fs/cgroup/memory/a/b/memory.limit_in_bytes", bytes(gib)},
          {"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", bytes(4 * gib)}},
         0, gib},
        {"v1 unlimited everywhere", "4:memory:/a\n", v1Mounts,
         {{"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", noLimitV1},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", noLimitV1}},
         0, std::nullopt},
        {"v1 controller listed with others", "7:cpuset,memory:/a\n",
         "36 32 0:33 / /sys/fs/cgroup/mem rw - cgroup cgroup rw,cpuset,memory\n",
         {{"/sys/fs/cgroup/mem/a/memory.limit_in_bytes", bytes(3 * gib)}}, 0, 3 * gib},
        {"v2 memory plus the swap allowed", "0::/user/app\n", v2Mounts,
         {{"/sys/fs/cgroup/user/app/memory.max", bytes(2 * gib)},
          {"/sys/fs/cgroup/user/app/memory.swap.max", bytes(gib)}},
         4 * gib, 3 * gib},
        {"v2 swap max is the machine's swap", "0::/app\n", v2Mounts,
         {{"/sys/fs/cgroup/app/memory.max", bytes(2 * gib)},
          {"/sys/fs/cgroup/app/memory.swap.max", "max\n"}},
         gib / 2, 2 * gib + gib / 2},
        {"v2 swap allowed beyond the machine's", "0::/app\n", v2Mounts,
         {{"/sys/fs/cgroup/app/memory.max", bytes(2 * gib)},
          {"/sys/fs/cgroup/app/memory.swap.max", bytes(8 * gib)}},
         0, 2 * gib},
        {"v2 max everywhere", "0::/app\n", v2Mounts,
         {{"/sys/fs/cgroup/app/memory.max", "max\n"},
          {"/sys/fs/cgroup/app/memory.swap.max", "max\n"}},
         gib, std::nullopt},
        {"v2 nested: an ancestor's lower limit", "0::/a/b\n", v2Mounts,
         {{"/sys/fs/cgroup/a/b/memory.max", "max\n"},
          {"/sys/fs/cgroup/a/memory.max", bytes(gib)},
          {"/sys/fs/cgroup/a/memory.swap.max", "0\n"}},
         gib, gib},
        {"hybrid: v1 memory beside the unified tree", "4:memory:/a\n0::/a\n", hybridMounts,
         {{"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", bytes(2 * gib)},
          {"/sys/fs/cgroup/unified/a/cgroup.procs", ""}},
         0, 2 * gib},
        {"a container's mount shows its own group at the mount point", "4:memory:/docker/abc\n",
         "36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
         {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", bytes(gib)}}, 0, gib},
        {"a group outside what its mount shows", "4:memory:/other\n",
         "36 32 0:33 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
         {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", bytes(gib)}}, 0, std::nullopt},
        {"a mount point with a space", "0::/app\n",
         "42 32 0:39 / /mnt/cgroup\\040tree rw - cgroup2 cgroup2 rw\n",
         {{"/mnt/cgroup tree/app/memory.max", bytes(gib)}}, 0, gib},
        {"unreadable limits are skipped", "0::/a/b\n", v2Mounts,
         {{"/sys/fs/cgroup/a/b/memory.max", "lots\n"},
          {"/sys/fs/cgroup/a/memory.max", ""},
          {"/sys/fs/cgroup/memory.max", bytes(5 * gib)}},
         0, 5 * gib},
        {"no cgroup file", "", v2Mounts, {{"/sys/fs/cgroup/memory.max", bytes(gib)}}, 0,
         std::nullopt},
        {"no mountinfo", "0::/\n", "", {{"/sys/fs/cgroup/memory.max", bytes(gib)}}, 0,
         std::nullopt},
        {"no cgroup hierarchy mounted", "0::/\n",
         "23 1 8:1 / / rw - ext4 /dev/sda1 rw\n",
         {{"/sys/fs/cgroup/memory.max", bytes(gib)}}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share one root, so a file left by the last one could supply a limit or a /proc
        // file that this one lacks on purpose.
        fs::remove_all(root);
        // An empty text stands for a file that does not exist, not for an empty one; the same goes
        // for mountinfo. In files, an empty text does create an empty file.
        if (!c.cgroup.empty())
            write("/proc/self/cgroup", c.cgroup);
        if (!c.mountinfo.empty())
            write("/proc/self/mountinfo", c.mountinfo);
        for (const auto& [path, text] : c.files)
            write(path, text);
        // The root goes in as a prefix for the paths. A mismatch is reported with the case's name
        // and the remaining cases still run.
        EXPECT_EQ(cgroupMemoryLimit(root.string(), c.swap), c.expected) << c.name;
    }
}

}  // namespace
