/*
 * Works out how much memory and how many processors a process's cgroups leave it, from text read
 * through a CSystem. Both public queries run the same walk: it parses the membership list and
 * hands each folder, from the process's own cgroup up to the mount's root, to a lambda that reads
 * the figures there and keeps the least. A folder whose figures give no limit is passed over.
 * Nothing is cached, so each query reads the files again.
 */
#include "platform/Cgroups.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "platform/System.h"

// Only a reference to files is kept, so the CSystem must outlive this object.
CCgroups::CCgroups(const CSystem& files, std::string strSelf, std::string strRoot)
    : m_files(files), m_strSelf(std::move(strSelf)), m_strRoot(std::move(strRoot)) {}

std::optional<std::uint64_t> CCgroups::Number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // A number too large for 64 bits is refused here too, and from_chars takes no minus sign for
    // an unsigned type, so "-1" yields nothing.
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    return n;
}

std::optional<std::uint64_t> CCgroups::Limit(std::string_view text) {
    const auto n = Number(text);
    if (!n || *n >= kNoLimit)
        return std::nullopt;
    return n;
}

int CCgroups::QuotaProcessors(std::string_view strCpuMax, std::string_view strQuota,
                              std::string_view strPeriod) {
    std::optional<std::uint64_t> quota, period;
    if (!strCpuMax.empty()) {
        const auto space = strCpuMax.find(' ');
        // A cpu.max text without a space gives 0 at once; the first version's figures are not
        // tried in its place.
        if (space == std::string_view::npos)
            return 0;
        quota = Limit(strCpuMax.substr(0, space));
        period = Number(strCpuMax.substr(space + 1));
    } else {
        quota = Limit(strQuota);
        period = Number(strPeriod);
    }
    if (!quota || !period || *quota == 0 || *period == 0)
        return 0;
    // Rounded up without the sum that could overflow.
    const std::uint64_t n = *quota / *period + (*quota % *period != 0);
    // A quota of 150000 over a period of 100000 gives 1 + 1 = 2. The cap comes before the cast
    // because the quotient may be too large for an int.
    return static_cast<int>(std::min<std::uint64_t>(n, kMaxProcessors));
}

void CCgroups::ForEachCgroup(std::string_view controller,
                             const std::function<void(const std::string&, bool)>& f) const {
    std::string self;
    if (!m_files.ReadText(m_strSelf, self))
        return;
    std::string_view rest = self;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        // "ID:CONTROLLERS:PATH"; the path may hold colons of its own.
        const auto c1 = line.find(':');
        const auto c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        if (c2 == std::string_view::npos)
            continue;
        const std::string_view id = line.substr(0, c1);
        const std::string_view controllers = line.substr(c1 + 1, c2 - c1 - 1);
        const bool bV2 = id == "0" && controllers.empty();
        // The first version mounts a controller at its own name, or several together
        // at their list with a link of each name to it: both are looked in.
        std::vector<std::string> roots;
        if (bV2) {
            roots.push_back(m_strRoot);
        } else {
            bool bNamed = false;
            // Whole names are compared, so "cpu" is not found in a list that holds only "cpuset"
            // or "cpuacct".
            for (std::string_view names = controllers; !bNamed && !names.empty();) {
                const auto comma = names.find(',');
                bNamed = names.substr(0, comma) == controller;
                names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
            }
            if (!bNamed)
                continue;
            roots.push_back(m_strRoot + "/" + std::string(controller));
            // For "cpu,cpuacct" the roots end in "/cpu" and "/cpu,cpuacct". Should both lead to
            // the same folder, it is visited twice, which does not change a minimum.
            if (controllers != controller)
                roots.push_back(m_strRoot + "/" + std::string(controllers));
        }
        for (const std::string& root : roots) {
            // The path "/a/b" visits root/a/b, root/a, then root itself. Trailing slashes go
            // first, so that no level is visited twice.
            for (std::string path(line.substr(c2 + 1));;) {
                while (path.size() > 1 && path.back() == '/')
                    path.pop_back();
                f(path == "/" ? root : root + path, bV2);
                if (path.empty() || path == "/")
                    break;
                const auto slash = path.rfind('/');
                // A path with no slash left also becomes "/", which ends the loop after the root.
                path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
            }
        }
    }
}

std::optional<std::uint64_t> CCgroups::MemoryRoom() const {
    std::optional<std::uint64_t> least;
    ForEachCgroup("memory", [&](const std::string& dir, bool bV2) {
        std::string limitText, usageText;
        // Returning here skips this one folder; the walk goes on to those above it.
        if (!m_files.ReadText(dir + (bV2 ? "/memory.max" : "/memory.limit_in_bytes"), limitText))
            return;
        const auto limit = Limit(limitText);
        if (!limit ||
            !m_files.ReadText(dir + (bV2 ? "/memory.current" : "/memory.usage_in_bytes"), usageText))
            return;
        const auto usage = Number(usageText);
        if (!usage)
            return;
        // Usage can stand above the limit, and the unsigned difference would then wrap to a huge
        // room.
        const std::uint64_t room = *limit > *usage ? *limit - *usage : 0;
        least = least ? std::min(*least, room) : room;
    });
    return least;
}

int CCgroups::QuotaProcessors() const {
    int nLeast = 0;
    ForEachCgroup("cpu", [&](const std::string& dir, bool bV2) {
        std::string cpuMax, quota, period;
        if (bV2) {
            m_files.ReadText(dir + "/cpu.max", cpuMax);
        } else {
            m_files.ReadText(dir + "/cpu.cfs_quota_us", quota);
            m_files.ReadText(dir + "/cpu.cfs_period_us", period);
        }
        // Here 0 means no quota, so it never enters the minimum, and an nLeast of 0 is replaced,
        // not compared. Quotas of 4 and 2 processors give 2.
        if (const int n = QuotaProcessors(cpuMax, quota, period))
            nLeast = nLeast == 0 ? n : std::min(nLeast, n);
    });
    return nLeast;
}
