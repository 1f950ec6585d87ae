// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/AllowedProcessors.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace qd {
namespace {

unsigned affinityCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Returns 0 on failure, which AllowedProcessorsFrom takes as unknown and replaces by the
    // hardware's count.
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// The control group path of a controller in /proc/self/cgroup: "0::/x" for
// the unified hierarchy (controller empty), "4:cpu,cpuacct:/x" for the old one.
std::optional<std::string> cgroupPath(const std::string& controller)
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string names = line.substr(first + 1, second - first - 1);
        // The added commas make whole names match: "cpu" is found in "cpu,cpuacct" but not in
        // "cpuset".
        const bool match =
            controller.empty() ? names.empty() : ("," + names + ",").find("," + controller + ",") != std::string::npos;
        if (match) return line.substr(second + 1);
    }
    return std::nullopt;
}

// Quota and period in microseconds; {0, 0} where none is set or readable.
std::pair<long long, long long> cpuQuota()
{
    if (const auto path = cgroupPath("")) {
        std::ifstream in("/sys/fs/cgroup" + *path + "/cpu.max");
        std::string quota;
        long long period = 0;
        // A quota of "max" means no limit; the search then goes on with the old hierarchy.
        if (in >> quota >> period && quota != "max") return {std::stoll(quota), period};
    }
    if (const auto path = cgroupPath("cpu")) {
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            std::ifstream quotaIn(std::string(mount) + *path + "/cpu.cfs_quota_us");
            std::ifstream periodIn(std::string(mount) + *path + "/cpu.cfs_period_us");
            long long quota = 0, period = 0;
            // The old hierarchy writes -1 for no limit. It is returned as it is, and the quota > 0
            // test in AllowedProcessorsFrom ignores it.
            if (quotaIn >> quota && periodIn >> period) return {quota, period};
        }
    }
    return {0, 0};
}

} // namespace

unsigned AllowedProcessorsFrom(unsigned affinity, long long quota, long long period)
{
    unsigned n = affinity ? affinity : std::max(std::thread::hardware_concurrency(), 1u);
    if (quota > 0 && period > 0) {
        // Rounds up: 150000 of 100000 microseconds gives 2, 50000 gives 1. With an affinity of 8
        // the results are 2 and 1; a quota worth 16 leaves the 8.
        const long long capped = std::max((quota + period - 1) / period, 1LL); // a part CPU counts as one
        n = static_cast<unsigned>(std::min<long long>(n, capped));
    }
    return n;
}

unsigned AllowedProcessors()
{
    // Worked out once, on the first call, and thread-safe as a local static. Later changes to
    // affinity or quota are not noticed while the process runs.
    static const unsigned count = [] {
        try {
            const auto [quota, period] = cpuQuota();
            return AllowedProcessorsFrom(affinityCpus(), quota, period);
        } catch (...) { // an unreadable figure (stoll) caps nothing
            return AllowedProcessorsFrom(affinityCpus(), 0, 0);
        }
    }();
    return count;
}

} // namespace qd
