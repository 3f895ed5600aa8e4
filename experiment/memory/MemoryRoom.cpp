#include "experiment/memory/MemoryRoom.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace {

// Where the kernel's memory cgroups are usually mounted: the memory controller of
// the first version, or the single hierarchy of the second.
constexpr const char* kV1Root = "/sys/fs/cgroup/memory";
constexpr const char* kV2Root = "/sys/fs/cgroup";

// Limits this large mean none: the first version writes its "unlimited" as a huge
// number rounded to pages.
constexpr std::uint64_t kNoLimit = std::uint64_t(1) << 62;

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    return n;
}

// "MemAvailable:   123456 kB"
std::optional<std::uint64_t> MemAvailable(const std::string& meminfo) {
    constexpr std::string_view kKey = "MemAvailable:";
    std::size_t at = 0;
    while (at < meminfo.size() && meminfo.compare(at, kKey.size(), kKey) != 0) {
        at = meminfo.find('\n', at);
        at = at == std::string::npos ? meminfo.size() : at + 1;
    }
    if (at >= meminfo.size())
        return std::nullopt;
    const auto kib = ParseNumber(std::string_view(meminfo).substr(at + kKey.size()));
    if (!kib || *kib > (std::uint64_t(-1) >> 10))
        return std::nullopt;
    return *kib << 10;
}

// The room one cgroup leaves: its limit less its usage, none below zero; nothing
// when it has no limit or its files cannot be read.
std::optional<std::uint64_t> CgroupRoom(const CMemoryFacts& facts, const std::string& dir, bool bV2) {
    std::string limitText, usageText;
    if (!facts.ReadText(dir + (bV2 ? "/memory.max" : "/memory.limit_in_bytes"), limitText))
        return std::nullopt;
    if (limitText.compare(0, 3, "max") == 0)
        return std::nullopt;
    const auto limit = ParseNumber(limitText);
    if (!limit || *limit >= kNoLimit)
        return std::nullopt;
    if (!facts.ReadText(dir + (bV2 ? "/memory.current" : "/memory.usage_in_bytes"), usageText))
        return std::nullopt;
    const auto usage = ParseNumber(usageText);
    if (!usage)
        return std::nullopt;
    return *limit > *usage ? *limit - *usage : 0;
}

// The least room of a cgroup and of every cgroup above it.
std::optional<std::uint64_t> LeastRoomUpFrom(const CMemoryFacts& facts, const std::string& root,
                                             std::string path, bool bV2) {
    std::optional<std::uint64_t> least;
    for (;;) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const std::string dir = path == "/" ? root : root + path;
        if (const auto room = CgroupRoom(facts, dir, bV2))
            least = least ? std::min(*least, *room) : *room;
        if (path.empty() || path == "/")
            return least;
        const auto slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

// Lines of /proc/self/cgroup: "4:memory:/a/b" (first version, the controllers
// separated by commas) or "0::/a/b" (second version).
std::optional<std::uint64_t> CgroupsRoom(const CMemoryFacts& facts) {
    std::string text;
    if (!facts.ReadText("/proc/self/cgroup", text))
        return std::nullopt;
    std::optional<std::uint64_t> least;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::optional<std::uint64_t> room;
        if (id == "0" && controllers.empty()) {
            room = LeastRoomUpFrom(facts, kV2Root, path, true);
        } else {
            std::istringstream names(controllers);
            for (std::string name; std::getline(names, name, ',');)
                if (name == "memory")
                    room = LeastRoomUpFrom(facts, kV1Root, path, false);
        }
        if (room)
            least = least ? std::min(*least, *room) : *room;
    }
    return least;
}

} // namespace

bool CMemoryFacts::ReadText(const std::string& path, std::string& text) const {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<std::uint64_t> AvailableMemory(const CMemoryFacts& facts) {
    std::string meminfo;
    const auto available = facts.ReadText("/proc/meminfo", meminfo) ? MemAvailable(meminfo) : std::nullopt;
    const auto cgroups = CgroupsRoom(facts);
    if (available && cgroups)
        return std::min(*available, *cgroups);
    return available ? available : cgroups;
}

std::optional<std::uint64_t> AvailableMemory() {
    return AvailableMemory(CMemoryFacts());
}
