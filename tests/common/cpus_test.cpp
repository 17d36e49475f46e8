// The count of threads a run works on: the CPUs of the affinity mask, a cgroup's CPU quota in
// whole CPUs and the folders that hold the quotas, the LUNVO_THREADS setting, and what a count
// leaves to a stage.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/cpus.h"
#include "common/parallel.h"

namespace lunvo {
namespace {

TEST(Cpus, CountedInTheAffinityMask) {
  using Bytes = std::vector<unsigned char>;
  EXPECT_EQ(cpus_in_mask(Bytes{0x01}), 1);
  EXPECT_EQ(cpus_in_mask(Bytes{0xff}), 8);
  EXPECT_EQ(cpus_in_mask(Bytes{0x0f, 0x00, 0x81}), 6);
  EXPECT_EQ(cpus_in_mask(Bytes(128, 0x00)), 0);
  // A mask as the system's macros set it: CPUs 0, 5 and 200 of 1024.
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : {0, 5, 200}) CPU_SET(cpu, &set);
  EXPECT_EQ(cpus_in_mask({reinterpret_cast<const unsigned char*>(&set), sizeof set}), 3);
}

TEST(Cpus, AQuotaAllowsItsShareOfAPeriodRoundedUp) {
  struct Case {
    const char* text;
    std::optional<int> cpus;
  };
  // cgroup v2: cpu.max.
  for (const Case& c : {Case{"max 100000\n", std::nullopt}, Case{"150000 100000\n", 2}, Case{"100000 100000", 1},
                        Case{"50000 100000\n", 1}, Case{"400000 100000\n", 4}, Case{"250001 50000\n", 6},
                        Case{"", std::nullopt}, Case{"150000\n", std::nullopt}, Case{"x 100000", std::nullopt},
                        Case{"0 100000", std::nullopt}}) {
    SCOPED_TRACE(std::string("cpu.max \"") + c.text + "\"");
    EXPECT_EQ(cpus_of_cpu_max(c.text), c.cpus);
  }
  // cgroup v1: cpu.cfs_quota_us and cpu.cfs_period_us.
  struct Cfs {
    const char* quota;
    const char* period;
    std::optional<int> cpus;
  };
  for (const Cfs& c : {Cfs{"-1\n", "100000\n", std::nullopt}, Cfs{"150000\n", "100000\n", 2},
                       Cfs{"200000\n", "100000\n", 2}, Cfs{"20000\n", "100000\n", 1}, Cfs{"", "100000\n", std::nullopt},
                       Cfs{"150000\n", "", std::nullopt}, Cfs{"150000\n", "0\n", std::nullopt}}) {
    SCOPED_TRACE(std::string("cfs quota \"") + c.quota + "\", period \"" + c.period + "\"");
    EXPECT_EQ(cpus_of_cfs(c.quota, c.period), c.cpus);
  }
}

// The folders read for quotas, innermost first, from /proc/self/cgroup and the mounts.
TEST(Cpus, QuotasAreReadInTheProcessCgroupAndItsAncestors) {
  struct Case {
    const char* name;
    const char* cgroup;
    const char* mountinfo;
    std::vector<std::string> folders;  // "v2 PATH" or "v1 PATH"
  };
  const std::vector<Case> cases = {
      {"V2ProcessDeepInTheHierarchy", "0::/user.slice/job 42.scope\n",
       "22 1 0:20 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n"
       "23 1 8:1 / / rw - ext4 /dev/sda1 rw\n",
       {"v2 /sys/fs/cgroup/user.slice/job 42.scope", "v2 /sys/fs/cgroup/user.slice", "v2 /sys/fs/cgroup"}},
      {"V2ContainerAtItsRoot", "0::/\n", "30 20 0:26 / /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n",
       {"v2 /sys/fs/cgroup"}},
      // A container without a cgroup namespace: its mount shows its own folder of the hierarchy.
      {"V1ContainerMountShowsItsFolder", "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n0::/docker/abc\n",
       "40 30 0:33 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro master:17 - cgroup cgroup rw,cpu,cpuacct\n"
       "41 30 0:34 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
       {"v1 /sys/fs/cgroup/cpu,cpuacct"}},
      // Both hierarchies, the "cpu" controller in v1's; a mount point with a blank in it.
      {"Hybrid", "2:cpuacct:/\n1:cpu:/batch/7\n0::/batch/7\n",
       "33 32 0:30 / /sys/fs/cgroup/cpu\\040quota rw - cgroup cgroup rw,cpu\n"
       "34 32 0:31 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n"
       "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
       {"v1 /sys/fs/cgroup/cpu quota/batch/7", "v1 /sys/fs/cgroup/cpu quota/batch", "v1 /sys/fs/cgroup/cpu quota",
        "v2 /sys/fs/cgroup/unified/batch/7", "v2 /sys/fs/cgroup/unified/batch", "v2 /sys/fs/cgroup/unified"}},
      // A cgroup outside the part of the hierarchy the mount shows: the mount point alone.
      {"OutsideTheMountedFolder", "0::/../../other\n", "22 1 0:20 /job /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
       {"v2 /sys/fs/cgroup"}},
      {"NoCgroupMounted", "0::/a\n", "23 1 8:1 / / rw - ext4 /dev/sda1 rw\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> folders;
    for (const CgroupFolder& f : quota_folders(c.cgroup, c.mountinfo))
      folders.push_back((f.v2 ? "v2 " : "v1 ") + f.path);
    EXPECT_EQ(folders, c.folders);
  }
}

// The count a process finds: the CPUs of its affinity mask, limited by the smallest quota of its
// cgroup and the cgroup's ancestors, v2's or v1's; the files are texts given by path.
TEST(Cpus, TheAffinityMaskIsLimitedByTheSmallestQuota) {
  using Files = std::map<std::string, std::string>;
  // A process in /batch/job of a cgroup v2 hierarchy, and one in v1's "cpu" hierarchy.
  const Files v2 = {{"/proc/self/cgroup", "0::/batch/job\n"},
                    {"/proc/self/mountinfo", "22 1 0:20 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"}};
  const Files v1 = {{"/proc/self/cgroup", "4:cpu,cpuacct:/batch/job\n0::/batch/job\n"},
                    {"/proc/self/mountinfo", "40 30 0:33 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"}};
  const std::string job = "/sys/fs/cgroup/batch/job/", batch = "/sys/fs/cgroup/batch/", top = "/sys/fs/cgroup/";
  const std::string v1_job = "/sys/fs/cgroup/cpu,cpuacct/batch/job/", v1_batch = "/sys/fs/cgroup/cpu,cpuacct/batch/";
  const auto with = [](Files files, const Files& more) {
    files.insert(more.begin(), more.end());
    return files;
  };
  struct Case {
    const char* name;
    int affinity;  // 0: the mask could not be read
    int machine;
    Files files;
    int cpus;
  };
  const std::vector<Case> cases = {
      {"NoCgroupFiles", 8, 16, {}, 8},
      {"NoQuota", 8, 16, with(v2, {{job + "cpu.max", "max 100000\n"}, {batch + "cpu.max", "max 100000\n"}}), 8},
      {"QuotaBelowTheMask", 8, 16, with(v2, {{job + "cpu.max", "150000 100000\n"}}), 2},
      {"QuotaAboveTheMask", 2, 16, with(v2, {{job + "cpu.max", "400000 100000\n"}}), 2},
      {"QuotaEqualToTheMask", 4, 16, with(v2, {{job + "cpu.max", "400000 100000\n"}}), 4},
      {"QuotaOfAnAncestor", 8, 16, with(v2, {{job + "cpu.max", "max 100000\n"}, {batch + "cpu.max", "300000 100000\n"}}),
       3},
      {"SmallestOfTheQuotas", 8, 16,
       with(v2, {{job + "cpu.max", "600000 100000\n"}, {batch + "cpu.max", "300000 100000\n"},
                 {top + "cpu.max", "500000 100000\n"}}),
       3},
      {"QuotaBelowOneCpu", 8, 16, with(v2, {{job + "cpu.max", "20000 100000\n"}}), 1},
      {"V1Quota", 8, 16,
       with(v1, {{v1_job + "cpu.cfs_quota_us", "-1\n"}, {v1_job + "cpu.cfs_period_us", "100000\n"},
                 {v1_batch + "cpu.cfs_quota_us", "250000\n"}, {v1_batch + "cpu.cfs_period_us", "100000\n"}}),
       3},
      {"V1QuotaWithoutItsPeriod", 8, 16, with(v1, {{v1_job + "cpu.cfs_quota_us", "250000\n"}}), 8},
      {"MaskUnreadMachineLimitedByTheQuota", 0, 16, with(v2, {{job + "cpu.max", "400000 100000\n"}}), 4},
      {"MaskUnreadNoQuota", 0, 16, v2, 16},
      {"NothingKnownButTheQuota", 0, 0, with(v2, {{job + "cpu.max", "200000 100000\n"}}), 2},
      {"NothingKnown", 0, 0, {}, 1},
      // The quota is read only where the process's own cgroup and the mounts say.
      {"QuotaOfAnotherCgroup", 8, 16, with(v2, {{"/sys/fs/cgroup/other/cpu.max", "100000 100000\n"}}), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadText read = [&c](const std::string& path) -> std::optional<std::string> {
      const auto at = c.files.find(path);
      if (at == c.files.end()) return std::nullopt;
      return at->second;
    };
    EXPECT_EQ(cpus_allowed(c.affinity, c.machine, read), c.cpus);
  }
}

// A process bound to one CPU (taskset -c N, a scheduler's allocation of one core) works on one
// thread by default: the count is read afresh in a process of its own, after the binding.
TEST(CpusDeathTest, AProcessBoundToOneCpuWorksOnOneThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  int first = 0;
  while (!CPU_ISSET(first, &mine)) ++first;
  const auto bound = [first] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) std::exit(2);
    std::exit(allowed_cpus() == 1 && worker_threads(Threads(0), 1000, 1.0e9, false) == 1 ? 0 : 1);
  };
  EXPECT_EXIT(bound(), ::testing::ExitedWithCode(0), "");
}

// A whole number too large for a count is told apart from text that is no count at all.
TEST(ThreadSetting, IsAWholeNumberOfOneOrMore) {
  constexpr int kNoCount = 0, kTooLarge = -1;
  struct Case {
    const char* text;
    int count;  // or kNoCount, kTooLarge
  };
  for (const Case& c : {Case{"1", 1}, Case{"8", 8}, Case{"64", 64}, Case{"012", 12}, Case{"2147483647", 2147483647},
                        Case{"000000000000000000000002", 2}, Case{"0", kNoCount}, Case{"000", kNoCount},
                        Case{"-2", kNoCount}, Case{"x", kNoCount}, Case{"", kNoCount}, Case{"3x", kNoCount},
                        Case{" 4", kNoCount}, Case{"4 ", kNoCount}, Case{"+4", kNoCount}, Case{"2.5", kNoCount},
                        Case{"-2147483648", kNoCount}, Case{"99999999999x", kNoCount},
                        Case{"2147483648", kTooLarge}, Case{"99999999999", kTooLarge},
                        Case{"99999999999999999999", kTooLarge}, Case{"0002147483648", kTooLarge}}) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const ThreadSetting setting = thread_count_setting(c.text);
    const int count = setting.reading == ThreadSetting::Reading::kCount      ? setting.count
                      : setting.reading == ThreadSetting::Reading::kTooLarge ? kTooLarge
                                                                            : kNoCount;
    EXPECT_EQ(count, c.count);
  }
}

// A count that is set is the most threads a stage uses, small work keeps one, a forced count is
// used even for small work; never more threads than items, and one for a run that pauses.
TEST(ThreadSetting, BoundsTheThreadsOfEveryStage) {
  constexpr double kLarge = 1.0e9, kSmall = 10.0;
  EXPECT_EQ(worker_threads(Threads{1, false}, 1000, kLarge, false), 1);
  EXPECT_EQ(worker_threads(Threads{3, false}, 1000, kLarge, false), 3);
  EXPECT_EQ(worker_threads(Threads{64, false}, 1000, kLarge, false), 64);  // more than the CPUs: as given
  EXPECT_EQ(worker_threads(Threads{64, false}, 5, kLarge, false), 5);
  EXPECT_EQ(worker_threads(Threads{8, false}, 1000, kSmall, false), 1);
  EXPECT_EQ(worker_threads(Threads{8, true}, 1000, kSmall, false), 8);
  EXPECT_EQ(worker_threads(Threads{8, true}, 1000, kLarge, true), 1);
  EXPECT_EQ(worker_threads(Threads(0), 1000, kSmall, false), 1);
  EXPECT_EQ(worker_threads(Threads(0), 1000, kLarge, false), std::min(allowed_cpus(), 1000));
}

}  // namespace
}  // namespace lunvo
