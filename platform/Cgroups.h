// The cgroups a process lies in, as Linux shows them: the list in /proc/self/cgroup
// ("4:memory:/a/b" in the first version, the controllers separated by commas;
// "0::/a/b" in the second) and the folders of the cgroup mounts. Plain text work
// on what a CSystem reads, so tests play any tree of cgroups on any machine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CSystem;

class CCgroups {
public:
    // Limits this large mean none: the first version writes its "unlimited" as a
    // huge number rounded to pages.
    static constexpr std::uint64_t kNoLimit = std::uint64_t(1) << 62;
    // More processors than any quota is taken to give.
    static constexpr int kMaxProcessors = 1 << 20;

    // The cgroups strSelf (as /proc/self/cgroup) names, under strRoot (as
    // /sys/fs/cgroup), read through files.
    explicit CCgroups(const CSystem& files, std::string strSelf = "/proc/self/cgroup",
                      std::string strRoot = "/sys/fs/cgroup");

    // The least room (limit less usage, none below zero) of the memory cgroups the
    // process lies in and of those above them; a cgroup without a limit, or whose
    // figures cannot be read, counts for nothing. Nothing when none counts.
    std::optional<std::uint64_t> MemoryRoom() const;
    // The least CPU quota of the cpu cgroups the process lies in and of those above
    // them, in whole processors rounded up; 0 where none is set or readable.
    int QuotaProcessors() const;

    // A figure as a cgroup file holds it: a whole number after blanks, what follows
    // it (the line's end) ignored; nothing when there is none.
    static std::optional<std::uint64_t> Number(std::string_view text);
    // A limit: nothing for "max", for kNoLimit and above, and for what is no figure
    // (the first version's -1 among them).
    static std::optional<std::uint64_t> Limit(std::string_view text);
    // The processors a CPU quota gives, rounded up: from cpu.max ("max 100000" or
    // "QUOTA PERIOD", second version) when it holds anything, else from
    // cpu.cfs_quota_us and cpu.cfs_period_us (first version); 0 for none, for a quota
    // or period of 0, and for what cannot be read.
    static int QuotaProcessors(std::string_view strCpuMax, std::string_view strQuota,
                               std::string_view strPeriod);

private:
    // Calls f(folder, bV2) for every cgroup of the controller that the process
    // lies in, and every one above it up to the mount's root.
    void ForEachCgroup(std::string_view controller,
                       const std::function<void(const std::string&, bool)>& f) const;

    const CSystem& m_files;
    std::string m_strSelf, m_strRoot;
};
