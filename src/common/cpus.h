#pragma once
// The CPUs this process may use: its affinity mask (taskset, a batch scheduler's allocation),
// further limited by a CPU quota of its control group (a container's or a scheduler's limit),
// the quota rounded up to whole CPUs. The parts that read text are small functions of that
// text; the files of /proc and /sys are read in one place, allowed_cpus().
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lunvo {

// The CPUs the process may use, at least 1; read the first time it is asked for and kept for
// the rest of the process. Where the affinity cannot be read, the processors of the machine.
int allowed_cpus();

// The text of the file at `path`; none where it cannot be read.
using ReadText = std::function<std::optional<std::string>(const std::string& path)>;

// What allowed_cpus() finds, from what it reads: the CPUs of the affinity mask (`affinity`; 0
// where the mask could not be read, and then the `machine`'s processors), limited by the
// quotas of the process's cgroups, whose files (/proc/self/cgroup, /proc/self/mountinfo and
// each folder's quota files) are read through `read`; at least 1.
int cpus_allowed(int affinity, int machine, const ReadText& read);

// The CPUs set in an affinity mask, as sched_getaffinity fills it (one bit per CPU).
int cpus_in_mask(std::span<const unsigned char> mask);

// The CPUs a quota of `quota` microseconds in every `period` allows, rounded up; none (no
// limit) for a negative or zero quota (v1's -1) or period.
std::optional<int> cpus_of_quota(long long quota, long long period);

// The same from the text of a cgroup v2 "cpu.max" ("max 100000": no limit; "150000 100000":
// 2), and from the texts of v1's "cpu.cfs_quota_us" and "cpu.cfs_period_us". Text that does not
// read as the kernel writes it sets no limit.
std::optional<int> cpus_of_cpu_max(std::string_view text);
std::optional<int> cpus_of_cfs(std::string_view quota, std::string_view period);

// The folders whose CPU quotas bound the process: its cgroup in the v2 hierarchy and in v1's
// "cpu" hierarchy (each where that hierarchy is mounted), and each one's ancestors up to the
// mount point, from `proc_cgroup` (the text of /proc/self/cgroup) and `mountinfo` (of
// /proc/self/mountinfo).
struct CgroupFolder {
  std::string path;
  bool v2 = false;  // read cpu.max; otherwise cpu.cfs_quota_us and cpu.cfs_period_us
};
std::vector<CgroupFolder> quota_folders(std::string_view proc_cgroup, std::string_view mountinfo);

}  // namespace lunvo
