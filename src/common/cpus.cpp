#include "common/cpus.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <fstream>
#include <iterator>
#include <thread>

namespace lunvo {
namespace {

// `text` without blanks and line ends around it.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A whole number that is all of `text`, or none.
std::optional<long long> whole_number(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The fields of `text` between the separator `sep`.
std::vector<std::string_view> fields(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = text.find(sep);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

bool listed(std::string_view list, std::string_view name) {
  for (std::string_view item : fields(list, ',')) {
    if (item == name) return true;
  }
  return false;
}

// A path of mountinfo with its octal escapes ("\040" for a blank) undone.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto octal = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '7'; };
    if (text[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Where a hierarchy is mounted: the mount point and the folder of the hierarchy it shows.
struct Mount {
  std::string point, root;
};

// The first mount of a cgroup hierarchy in `mountinfo`: of cgroup v2, or of v1 with the "cpu"
// controller.
std::optional<Mount> cgroup_mount(std::string_view mountinfo, bool v2) {
  for (std::string_view line : fields(mountinfo, '\n')) {
    // id parent major:minor root point options [optional fields] - type source super-options
    const std::vector<std::string_view> f = fields(line, ' ');
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 6 || dash == f.end() || std::distance(dash, f.end()) < 4) continue;
    const std::string_view type = dash[1];
    const bool match = v2 ? type == "cgroup2" : type == "cgroup" && listed(dash[3], "cpu");
    if (match) return Mount{unescaped(f[4]), unescaped(f[3])};
  }
  return std::nullopt;
}

// The process's folder in a hierarchy mounted at `mount` and each of its ancestors up to the
// mount point. A path outside the folder the mount shows (another namespace's) leaves the
// mount point alone.
void add_folders(const Mount& mount, std::string_view path, bool v2, std::vector<CgroupFolder>& out) {
  std::string_view below = path;
  if (mount.root != "/") {
    const bool inside = path == mount.root || (path.starts_with(mount.root) && path[mount.root.size()] == '/');
    below = inside ? path.substr(mount.root.size()) : std::string_view{};
  }
  if (below.find("/..") != std::string_view::npos) below = {};
  while (!below.empty() && below.back() == '/') below.remove_suffix(1);
  for (;;) {
    out.push_back(CgroupFolder{mount.point + std::string(below), v2});
    if (below.empty()) return;
    below = below.substr(0, below.rfind('/'));
  }
}

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

// The CPUs in the process's affinity mask; 0 when it cannot be read. The mask grows until it
// holds every CPU the kernel knows.
int affinity_cpus() {
  for (std::size_t cpus = 1024; cpus <= (std::size_t{1} << 22); cpus *= 8) {
    std::vector<unsigned long> mask(CPU_ALLOC_SIZE(cpus) / sizeof(unsigned long) + 1);
    const std::size_t bytes = mask.size() * sizeof(unsigned long);
    if (sched_getaffinity(0, bytes, reinterpret_cast<cpu_set_t*>(mask.data())) == 0)
      return cpus_in_mask({reinterpret_cast<const unsigned char*>(mask.data()), bytes});
    if (errno != EINVAL) break;
  }
  return 0;
}

}  // namespace

int allowed_cpus() {
  static const int cpus =
      cpus_allowed(affinity_cpus(), static_cast<int>(std::thread::hardware_concurrency()), read_text);
  return cpus;
}

int cpus_allowed(int affinity, int machine, const ReadText& read) {
  int cpus = affinity > 0 ? affinity : machine;
  const std::optional<std::string> cgroup = read("/proc/self/cgroup");
  const std::optional<std::string> mounts = read("/proc/self/mountinfo");
  if (cgroup && mounts) {
    for (const CgroupFolder& folder : quota_folders(*cgroup, *mounts)) {
      const std::optional<int> quota =
          folder.v2 ? cpus_of_cpu_max(read(folder.path + "/cpu.max").value_or(""))
                    : cpus_of_cfs(read(folder.path + "/cpu.cfs_quota_us").value_or(""),
                                  read(folder.path + "/cpu.cfs_period_us").value_or(""));
      if (quota && (cpus <= 0 || *quota < cpus)) cpus = *quota;
    }
  }
  return std::max(cpus, 1);
}

int cpus_in_mask(std::span<const unsigned char> mask) {
  int count = 0;
  for (const unsigned char byte : mask) count += std::popcount(byte);
  return count;
}

std::optional<int> cpus_of_quota(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  const long long cpus = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<int>(std::min<long long>(cpus, INT_MAX));
}

std::optional<int> cpus_of_cpu_max(std::string_view text) {
  const std::vector<std::string_view> f = fields(trimmed(text), ' ');
  if (f.size() != 2 || f[0] == "max") return std::nullopt;
  const std::optional<long long> quota = whole_number(f[0]);
  const std::optional<long long> period = whole_number(f[1]);
  if (!quota || !period) return std::nullopt;
  return cpus_of_quota(*quota, *period);
}

std::optional<int> cpus_of_cfs(std::string_view quota, std::string_view period) {
  const std::optional<long long> q = whole_number(trimmed(quota));
  const std::optional<long long> p = whole_number(trimmed(period));
  if (!q || !p) return std::nullopt;
  return cpus_of_quota(*q, *p);
}

std::vector<CgroupFolder> quota_folders(std::string_view proc_cgroup, std::string_view mountinfo) {
  std::vector<CgroupFolder> out;
  for (std::string_view line : fields(proc_cgroup, '\n')) {
    // hierarchy:controllers:path; the path may itself hold colons.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view hierarchy = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    const bool v2 = hierarchy == "0" && controllers.empty();
    if (!v2 && !listed(controllers, "cpu")) continue;
    if (const std::optional<Mount> mount = cgroup_mount(mountinfo, v2)) add_folders(*mount, path, v2, out);
  }
  return out;
}

}  // namespace lunvo
