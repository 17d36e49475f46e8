// Whole runs timed per size. For each case: write its data (synthetic cases once per shape),
// run the program once with the case's typed answers to get the log of an interactive run,
// then time replays of that log, each in a process of its own, on one thread and on all the
// CPUs the program may use: wall time and peak resident size. Each run goes as far as the program
// goes; the last console line says where it ended.
//
// With --busy, every run is timed while one process spins on each CPU the program may use,
// and the last column gives the ratio of the run on all cores to the run on one thread. The
// runs on one thread and on all cores take turns, so that both meet the same load.
//
//   lunvo_bench_runs [--smoke] [--busy] [--repeat N] [--dir FOLDER] [CASE ...]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/cpus.h"
#include "datasets.h"
#include "main/program.h"

namespace fs = std::filesystem;

namespace lunvo::bench {
namespace {

struct Case {
  std::string name;
  std::string about;
  bool real = false;  // the real chronologies of the shared data, not synthetic data
  DataShape shape;
  std::string answers;  // what a user types, from the start prompt on
  bool in_smoke = false;  // run by --smoke
  bool in_full = true;    // run without it
};

// The start: no old log, no intermediate files, northern hemisphere, the title.
std::string start(const std::string& title) { return "\nN\nn\nn\n" + title + "\n"; }
// A tree-ring index file, no coordinates, its common period accepted.
std::string tree_indices(const std::string& file) { return file + "\n2\n\n\n"; }
// A monthly climate file of `count` datasets with coordinates in their title records, one
// layout and mask for all, its common interval kept.
std::string monthly_climate(const std::string& file, int count, char layout, const std::string& mask) {
  return file + "\n3\n1\n" + std::to_string(count) + "\n\n" + layout + "\n" + mask + "\n\n";
}
std::string prewhitened(int first, int last) { return "y\n" + std::to_string(first) + "\n" + std::to_string(last) + "\n"; }
const std::string kAsTheyAre = "n\n";  // no prewhitening
const std::string kNoLags = "n\n";
std::string calibration(int first, int last) { return std::to_string(first) + "\n" + std::to_string(last) + "\n"; }

// The answers after the calibration period: the method (orthogonal spatial regression keeps the
// predictand components of eigenvalue above 1), the regression options (screening at 0.05 with
// two tails, the eigenvalue-1 cutoff, the maximum adjusted r-square, short output), then short
// verification output. The run then writes its result files and ends at the closing pause, which
// takes the end of the answers as Return.
const std::string kPointByPoint = "1\n";
const std::string kOrthogonalSpatial = "2\n1\n";
const std::string kOrthogonalSpatialAll = "2\n4\n";  // every predictand component kept
const std::string kRegressionOptions = "0.05\n2\n1\n3\nS\n";
const std::string kVerification = "S\n";

std::vector<Case> cases() {
  std::vector<Case> all;
  {
    Case c;
    c.name = "real";
    c.about = "24 real chronologies; 15 divisions' PDSI in four seasons (60 predictands)";
    c.real = true;
    c.answers = start("Real chronologies and PDSI") + tree_indices(kPredictorFile) + prewhitened(1700, 2000) +
                kNoLags + monthly_climate(kPredictandClimateFile, 15, '3', "00001112111211121112") + kAsTheyAre +
                kNoLags + calibration(1925, 2004) + kPointByPoint + kRegressionOptions + kVerification;
    c.in_smoke = true;
    all.push_back(c);
  }
  // ar_first: the first year of the predictors' autoregressive modelling, 0 for none.
  // climate: the predictands as monthly climate (their annual mean), else as index series.
  // predictand_ar: the predictands prewhitened too (over all their years).
  auto synthetic = [&](const std::string& name, const std::string& about, DataShape s, int ar_first, bool climate,
                       int cal_first, const std::string& method, bool smoke, bool predictand_ar = false) {
    Case c;
    c.name = name;
    c.about = about;
    c.shape = s;
    const int predictor_last = s.predictor_first_year + s.predictor_years - 1;
    const int predictand_last = s.predictand_first_year + s.predictand_years - 1;
    c.answers = start(about) + tree_indices(kPredictorFile) +
                (ar_first > 0 ? prewhitened(ar_first, predictor_last) : kAsTheyAre) + kNoLags +
                (climate ? monthly_climate(kPredictandClimateFile, s.predictands, '1', "111111111113")
                         : tree_indices(kPredictandFile)) +
                (predictand_ar ? prewhitened(s.predictand_first_year, predictand_last) : kAsTheyAre) + kNoLags + calibration(cal_first, predictand_last) + method + kRegressionOptions +
                kVerification;
    c.in_smoke = smoke;
    c.in_full = !smoke;
    all.push_back(c);
  };
  const DataShape small{30, 1701, 300, 20, 1921, 80, 7};
  const DataShape field{300, 1001, 1000, 300, 1901, 100, 11};
  const DataShape capacity{1321, 1, 2500, 3301, 2301, 200, 13};
  synthetic("smoke", "smoke: 30 x 300 years, 20 x 80 years", small, 1701, true, 1941, kPointByPoint, true);
  synthetic("field-pbp", "field: 300 x 1000 years, 300 x 100 years, point by point", field, 1001, true, 1931,
            kPointByPoint, false);
  synthetic("field-osr", "field: 300 x 1000 years, 300 x 100 years, orthogonal spatial", field, 1001, true, 1931,
            kOrthogonalSpatial, false);
  synthetic("field-pbp-ar", "field, predictands prewhitened, point by point", field, 1001, true, 1931, kPointByPoint,
            false, true);
  synthetic("field-osr-ar", "field, predictands prewhitened, orthogonal spatial", field, 1001, true, 1931,
            kOrthogonalSpatial, false, true);
  // At full capacity neither data set is prewhitened (the autoregressive backcasts need rows
  // beyond the 2500 and 200 years) and the 3301 predictands are index series (more than the
  // 2000 climate datasets a file may hold).
  // The predictand correlations decomposed on a team of threads: 700 climate datasets, every
  // component kept.
  synthetic("field-osr-700", "field: 40 x 500 years, 700 x 100 years, orthogonal spatial, all components",
            DataShape{40, 1501, 500, 700, 1901, 100, 17}, 1501, true, 1931, kOrthogonalSpatialAll, false, true);
  synthetic("capacity-pbp", "capacity: 1321 x 2500 years, 3301 x 200 years, point by point", capacity, 0, false,
            2351, kPointByPoint, false);
  synthetic("capacity-osr", "capacity: 1321 x 2500 years, 3301 x 200 years, orthogonal spatial", capacity, 0,
            false, 2351, kOrthogonalSpatial, false);
  return all;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string shape_stamp(const DataShape& s) {
  std::ostringstream o;
  o << s.predictors << ' ' << s.predictor_first_year << ' ' << s.predictor_years << ' ' << s.predictands << ' '
    << s.predictand_first_year << ' ' << s.predictand_years << ' ' << s.seed << '\n';
  return o.str();
}

// Writes the case's data files into dir unless they are there already.
bool prepare_data(const Case& c, const fs::path& dir) {
  fs::create_directories(dir);
  if (c.real) {
    const fs::path crn = fs::path(LUNVO_SHARED_DATA) / "real" / "crn";
    if (!fs::exists(crn)) return false;
    std::string predictors;
    for (const char* site : {"az568", "az571", "az573", "az574", "az579", "az580", "az581", "az583",
                             "az586", "az589", "az590", "az591", "az593", "nm580", "nm583", "nm584",
                             "nm586", "nm587", "nm590", "nm592", "nm600", "nm608", "nm609", "nm616"})
      predictors += slurp(crn / (std::string(site) + ".crn"));
    spill(dir / kPredictorFile, predictors);
    spill(dir / kPredictandClimateFile,
          slurp(fs::path(LUNVO_SHARED_DATA) / "real" / "climate" / "pdsi_az_nm_divisions.yr12.txt"));
    return true;
  }
  const fs::path stamp = dir / "shape.txt";
  if (fs::exists(stamp) && slurp(stamp) == shape_stamp(c.shape)) return true;
  // In a child process: the runs are children of this one, and the pages the generator leaves
  // here would count in each run's peak resident size.
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    try {
      write_data_sets(c.shape, dir.string());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      _exit(1);
    }
    _exit(0);
  }
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0)
    throw std::runtime_error("cannot write the data of " + c.name + " in " + dir.string());
  spill(stamp, shape_stamp(c.shape));
  return true;
}

struct Timing {
  int status = -1;
  double seconds = 0;
  long peak_kb = 0;
};

// Runs the program in dir, in a child process of its own, with stdin from the file `input`,
// its console going to `console`, on `threads` threads (0: the machine's cores, as the program
// itself runs).
Timing run_program(const fs::path& dir, const std::string& input, const std::string& console, int threads) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::ifstream in(input, std::ios::binary);
    std::ofstream out(console, std::ios::binary);
    if (!in || !out) _exit(127);
    const int status = lunvo::run_program(in, out, threads);
    out.flush();
    _exit(status);
  }
  int raw = 0;
  rusage usage{};
  if (wait4(pid, &raw, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  Timing t;
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  t.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
  t.peak_kb = usage.ru_maxrss;
  return t;
}

// One process spinning on each CPU this process may use, for as long as it lives: the busy
// machine on which a run with many threads must not fall far behind one on a single thread.
class Spinners {
 public:
  Spinners() {
    for (int i = 0; i < allowed_cpus(); ++i) {
      const pid_t pid = fork();
      if (pid < 0) throw std::runtime_error("fork failed");
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      pids_.push_back(pid);
    }
  }
  ~Spinners() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  Spinners(const Spinners&) = delete;
  Spinners& operator=(const Spinners&) = delete;
  int count() const { return static_cast<int>(pids_.size()); }

 private:
  std::vector<pid_t> pids_;
};

std::string last_line(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  const std::size_t at = t.find_last_of('\n');
  std::string line = at == std::string::npos ? t : t.substr(at + 1);
  while (!line.empty() && line.front() == ' ') line.erase(line.begin());
  return line;
}

}  // namespace
}  // namespace lunvo::bench

int main(int argc, char** argv) {
  using namespace lunvo::bench;
  bool smoke = false;
  bool busy = false;
  int repeat = 3;
  fs::path work = fs::current_path() / "runs";
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--smoke") {
      smoke = true;
    } else if (a == "--busy") {
      busy = true;
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--dir" && i + 1 < argc) {
      work = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "usage: %s [--smoke] [--busy] [--repeat N] [--dir FOLDER] [CASE ...]\n", argv[0]);
      return 2;
    } else {
      wanted.push_back(a);
    }
  }
  try {
    std::printf("%-14s %-6s %8s | %9s %9s %8s | %9s %9s %8s | ", "case", "status", "typed s", "1 thread s",
                "min s", "peak MB", "all s", "min s", "peak MB");
    if (busy) std::printf("%7s | ", "all/1");
    std::printf("%s\n", "where the run ended");
    if (busy) std::printf("(busy: one spinning process on each CPU this process may use)\n");
    for (const Case& c : cases()) {
      const bool chosen = wanted.empty() ? (smoke ? c.in_smoke : c.in_full)
                                         : std::find(wanted.begin(), wanted.end(), c.name) != wanted.end();
      if (!chosen) continue;
      const fs::path dir = work / c.name;
      if (!prepare_data(c, dir)) {
        std::printf("%-14s skipped: no shared data at %s\n", c.name.c_str(), LUNVO_SHARED_DATA);
        continue;
      }
      // The interactive run, whose log the replays reuse.
      spill(dir / "answers.txt", c.answers);
      const Timing typed = run_program(dir, "answers.txt", "console_typed.txt", 0);
      fs::copy_file(dir / "lunvoOSX_log.txt", dir / "replay_log.txt", fs::copy_options::overwrite_existing);
      spill(dir / "replay.txt", "\ny\nreplay_log.txt\n");
      struct Summary {
        double median = 0, least = 0;
        long peak = 0;
        int status = 0;
      };
      // One thread and all CPUs in turn, each summed up by its median and least time.
      std::vector<double> seconds[2];
      Summary sums[2];
      {
        std::unique_ptr<Spinners> spinners;
        if (busy) spinners = std::make_unique<Spinners>();
        for (int r = 0; r < repeat; ++r) {
          for (int k = 0; k < 2; ++k) {
            const Timing t = run_program(dir, "replay.txt", "console.txt", k == 0 ? 1 : 0);
            seconds[k].push_back(t.seconds);
            sums[k].peak = std::max(sums[k].peak, t.peak_kb);
            sums[k].status = t.status;
          }
        }
      }
      for (int k = 0; k < 2; ++k) {
        std::sort(seconds[k].begin(), seconds[k].end());
        sums[k].median = seconds[k][seconds[k].size() / 2];
        sums[k].least = seconds[k].front();
      }
      const Summary& one = sums[0];
      const Summary& all = sums[1];
      std::printf("%-14s %-6d %8.3f | %9.3f %9.3f %8.1f | %9.3f %9.3f %8.1f | ", c.name.c_str(),
                  one.status == all.status ? all.status : -1, typed.seconds, one.median, one.least,
                  static_cast<double>(one.peak) / 1024.0, all.median, all.least, static_cast<double>(all.peak) / 1024.0);
      if (busy) std::printf("%7.2f | ", all.median / one.median);
      std::printf("%s\n", last_line(slurp(dir / "console.txt")).c_str());
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
