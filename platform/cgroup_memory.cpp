#include "cgroup_memory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// From here on a limit is the kernel's way of saying none: cgroup v1 writes
// the largest page count it can hold times the page size.
const std::uint64_t noLimitFrom = std::uint64_t{1} << 62;

enum class Version { v1, v2 };

// A mounted hierarchy: the group shown at its mount point, and where.
struct Hierarchy {
    Version version;
    std::string mountRoot;
    std::string mountPoint;
};

// The bytes a limit file holds; none for "max", no limit, or what cannot be read.
std::optional<std::uint64_t> readLimit(const std::string& path)
{
    std::ifstream file(path);
    std::string word;
    if (!(file >> word))
        return std::nullopt;
    std::uint64_t value = 0;
    const char* end = word.data() + word.size();
    const auto [parsed, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || parsed != end || value >= noLimitFrom)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> groupLimit(Version version, const std::string& group,
                                        std::uint64_t swapBytes)
{
    if (version == Version::v2) {
        const std::optional<std::uint64_t> memory = readLimit(group + "/memory.max");
        if (!memory)
            return std::nullopt;
        const std::uint64_t swap = readLimit(group + "/memory.swap.max").value_or(swapBytes);
        return *memory + std::min(swap, swapBytes);
    }
    if (const auto withSwap = readLimit(group + "/memory.memsw.limit_in_bytes"))
        return withSwap;
    if (const auto memory = readLimit(group + "/memory.limit_in_bytes"))
        return *memory + swapBytes;
    return std::nullopt;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// A mount point or root as mountinfo writes it: space, tab, line feed and
// backslash as three octal digits after a backslash.
std::string unescaped(const std::string& field)
{
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

std::vector<Hierarchy> memoryHierarchies(const std::string& root)
{
    std::vector<Hierarchy> hierarchies;
    std::ifstream mountinfo(root + "/proc/self/mountinfo");
    for (std::string line; std::getline(mountinfo, line);) {
        std::istringstream fields(line);
        std::vector<std::string> field;
        for (std::string word; fields >> word;)
            field.push_back(word);
        const auto dash = std::find(field.begin(), field.end(), "-");
        if (field.size() < 5 || field.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        const std::vector<std::string> options = split(dash[3], ',');
        const bool v1Memory = type == "cgroup" &&
                              std::find(options.begin(), options.end(), "memory") != options.end();
        if (type == "cgroup2" || v1Memory)
            hierarchies.push_back({v1Memory ? Version::v1 : Version::v2, unescaped(field[3]),
                                   unescaped(field[4])});
    }
    return hierarchies;
}

// The process's group in each kind of hierarchy that can hold memory
// limits: the unified one, and v1's memory controller.
std::vector<std::pair<Version, std::string>> processGroups(const std::string& root)
{
    std::vector<std::pair<Version, std::string>> groups;
    std::ifstream cgroup(root + "/proc/self/cgroup");
    for (std::string line; std::getline(cgroup, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::vector<std::string> controllers =
            split(line.substr(first + 1, second - first - 1), ',');
        const std::string path = line.substr(second + 1);
        if (id == "0" && controllers.empty())
            groups.emplace_back(Version::v2, path);
        else if (std::find(controllers.begin(), controllers.end(), "memory") != controllers.end())
            groups.emplace_back(Version::v1, path);
    }
    return groups;
}

}  // namespace

std::optional<std::uint64_t> cgroupMemoryLimit(const std::string& root, std::uint64_t swapBytes)
{
    std::optional<std::uint64_t> least;
    const std::vector<Hierarchy> hierarchies = memoryHierarchies(root);
    for (const auto& [version, path] : processGroups(root)) {
        for (const Hierarchy& hierarchy : hierarchies) {
            if (hierarchy.version != version)
                continue;
            // The group's path below the mount's root; a group outside what
            // the mount shows cannot be read.
            const std::string& mountRoot = hierarchy.mountRoot == "/" ? "" : hierarchy.mountRoot;
            if (path.compare(0, mountRoot.size(), mountRoot) != 0 ||
                (path.size() > mountRoot.size() && path[mountRoot.size()] != '/'))
                continue;
            std::string below = path.substr(mountRoot.size());
            // The group, then each ancestor up to the mount point.
            while (true) {
                while (!below.empty() && below.back() == '/')
                    below.pop_back();
                const auto limit =
                    groupLimit(version, root + hierarchy.mountPoint + below, swapBytes);
                if (limit && (!least || *limit < *least))
                    least = limit;
                if (below.empty())
                    break;
                below.erase(below.rfind('/'));
            }
        }
    }
    return least;
}
