// Kernel timings: htdql beside LAPACK's ssyev and cross beside a correlation matrix built on
// BLAS's ssyrk, on the same inputs, single-threaded. After the timings, one table of ratios
// (this program's time over the yardstick's) from the same run.
//
//   lunvo_bench_kernels [--smoke] [Google Benchmark flags]
//
// --smoke runs small sizes only (seconds), for CI.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/matrix.h"
#include "stats/cross.h"
#include "stats/eigen.h"
#include "synthetic.h"

extern "C" {
void ssyev_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda, float* w, float* work,
            const int* lwork, int* info, std::size_t, std::size_t);
void ssyrk_(const char* uplo, const char* trans, const int* n, const int* k, const float* alpha, const float* a,
            const int* lda, const float* beta, float* c, const int* ldc, std::size_t, std::size_t);
void openblas_set_num_threads(int);
}

namespace lunvo::bench {
namespace {

// A correlation matrix of `sites` synthetic series over `years` years (rank < years when
// years <= sites), computed by cross itself.
std::vector<float> correlation_input(int years, int sites) {
  FieldShape shape;
  shape.years = years;
  shape.sites = sites;
  shape.seed = 1000u + static_cast<unsigned>(sites);
  std::vector<float> x = synthetic_field(shape);
  std::vector<float> r(static_cast<std::size_t>(sites) * sites), means(sites), sds(sites);
  OutFile none;
  cross(MatView{x.data(), years, sites}, years, sites, CrossResults{means, sds, MatView{r.data(), sites, sites}},
        kCrossKeep, kCrossPrintNothing, none);
  return r;
}

void run_htdql(benchmark::State& state, int n, int years) {
  const std::vector<float> a = correlation_input(years, n);
  std::vector<float> z(a.size()), d(n), e(n);
  OutFile none;
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), z.begin());
    int order = n;
    htdql(order, d, e, MatView{z.data(), n, n}, none);
    if (order != n) state.SkipWithError("htdql did not converge");
    benchmark::DoNotOptimize(z.data());
  }
}

void run_ssyev(benchmark::State& state, int n, int years) {
  const std::vector<float> a = correlation_input(years, n);
  std::vector<float> z(a.size()), w(n);
  int lwork = -1, info = 0;
  float query = 0;
  ssyev_("V", "L", &n, z.data(), &n, w.data(), &query, &lwork, &info, 1, 1);
  lwork = static_cast<int>(query);
  std::vector<float> work(static_cast<std::size_t>(lwork));
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), z.begin());
    ssyev_("V", "L", &n, z.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
    if (info != 0) state.SkipWithError("ssyev failed");
    benchmark::DoNotOptimize(z.data());
  }
}

std::vector<float> field_input(int years, int sites) {
  FieldShape shape;
  shape.years = years;
  shape.sites = sites;
  shape.seed = 2000u + static_cast<unsigned>(years);
  return synthetic_field(shape);
}

void run_cross(benchmark::State& state, int years, int sites) {
  std::vector<float> x = field_input(years, sites);
  std::vector<float> r(static_cast<std::size_t>(sites) * sites), means(sites), sds(sites);
  OutFile none;
  for (auto _ : state) {
    cross(MatView{x.data(), years, sites}, years, sites, CrossResults{means, sds, MatView{r.data(), sites, sites}},
          kCrossKeep, kCrossPrintNothing, none);
    benchmark::DoNotOptimize(r.data());
  }
}

// Means, standard deviations and the full correlation matrix by ssyrk on the centred data:
// the same results cross gives.
void run_ssyrk_correlation(benchmark::State& state, int years, int sites) {
  const std::vector<float> x = field_input(years, sites);
  std::vector<float> c(x.size()), r(static_cast<std::size_t>(sites) * sites), means(sites), sds(sites);
  const float alpha = 1.0f / static_cast<float>(years), beta = 0.0f;
  for (auto _ : state) {
    for (int j = 0; j < sites; ++j) {
      const float* xj = &x[static_cast<std::size_t>(j) * years];
      float sum = 0;
      for (int i = 0; i < years; ++i) sum += xj[i];
      means[j] = sum / static_cast<float>(years);
      float* cj = &c[static_cast<std::size_t>(j) * years];
      for (int i = 0; i < years; ++i) cj[i] = xj[i] - means[j];
    }
    ssyrk_("L", "T", &sites, &years, &alpha, c.data(), &years, &beta, r.data(), &sites, 1, 1);
    for (int j = 0; j < sites; ++j) sds[j] = std::sqrt(r[static_cast<std::size_t>(j) * sites + j]);
    for (int j = 0; j < sites; ++j) {
      float* rj = &r[static_cast<std::size_t>(j) * sites];
      for (int i = j; i < sites; ++i) rj[i] = rj[i] / (sds[i] * sds[j]);
    }
    // The upper triangle from the lower, in tiles that stay in cache.
    constexpr int kTile = 64;
    for (int j0 = 0; j0 < sites; j0 += kTile)
      for (int i0 = j0; i0 < sites; i0 += kTile)
        for (int j = j0; j < std::min(j0 + kTile, sites); ++j)
          for (int i = std::max(i0, j + 1); i < std::min(i0 + kTile, sites); ++i)
            r[static_cast<std::size_t>(i) * sites + j] = r[static_cast<std::size_t>(j) * sites + i];
    benchmark::DoNotOptimize(r.data());
  }
}

// Pairs of (program, yardstick) benchmark names, in the order registered.
struct Pair {
  std::string label, ours, theirs;
};

// Prints as usual and keeps each benchmark's real time per iteration in seconds.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  std::map<std::string, double> seconds;
};

void register_pair(std::vector<Pair>& pairs, const std::string& label, const std::string& ours,
                   const std::string& theirs, auto run_ours, auto run_theirs) {
  benchmark::RegisterBenchmark(ours.c_str(), run_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(theirs.c_str(), run_theirs)->Unit(benchmark::kMillisecond)->UseRealTime();
  pairs.push_back({label, ours + "/real_time", theirs + "/real_time"});
}

}  // namespace
}  // namespace lunvo::bench

int main(int argc, char** argv) {
  using namespace lunvo::bench;
  bool smoke = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0)
      smoke = true;
    else
      args.push_back(argv[i]);
  }
  int nargs = static_cast<int>(args.size());
  benchmark::Initialize(&nargs, args.data());
  openblas_set_num_threads(1);

  struct EigenSize {
    int n, years;
  };
  struct CrossSize {
    int years, sites;
  };
  // Full capacity: 3301 predictands over 200 years, a correlation matrix of rank <= 200.
  const std::vector<EigenSize> eigen_sizes =
      smoke ? std::vector<EigenSize>{{120, 400}, {300, 1000}}
            : std::vector<EigenSize>{{300, 1000}, {1000, 2500}, {2000, 2500}, {3301, 200}};
  const std::vector<CrossSize> cross_sizes =
      smoke ? std::vector<CrossSize>{{100, 400}, {1000, 100}} : std::vector<CrossSize>{{100, 3301}, {1000, 300}};

  std::vector<Pair> pairs;
  for (const EigenSize s : eigen_sizes) {
    const std::string size = "n=" + std::to_string(s.n) + " (" + std::to_string(s.years) + " years)";
    register_pair(
        pairs, "htdql vs ssyev, " + size, "htdql/" + std::to_string(s.n), "ssyev/" + std::to_string(s.n),
        [s](benchmark::State& st) { run_htdql(st, s.n, s.years); },
        [s](benchmark::State& st) { run_ssyev(st, s.n, s.years); });
  }
  for (const CrossSize s : cross_sizes) {
    const std::string size = std::to_string(s.years) + " years x " + std::to_string(s.sites);
    const std::string tag = std::to_string(s.years) + "x" + std::to_string(s.sites);
    register_pair(
        pairs, "cross vs ssyrk correlation, " + size, "cross/" + tag, "ssyrk_correlation/" + tag,
        [s](benchmark::State& st) { run_cross(st, s.years, s.sites); },
        [s](benchmark::State& st) { run_ssyrk_correlation(st, s.years, s.sites); });
  }

  // Colours only on a terminal.
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-48s %12s %12s %8s\n", "kernel, size", "lunvo s", "BLAS s", "ratio");
  for (const Pair& p : pairs) {
    const auto ours = reporter.seconds.find(p.ours);
    const auto theirs = reporter.seconds.find(p.theirs);
    if (ours == reporter.seconds.end() || theirs == reporter.seconds.end()) continue;  // filtered out
    std::printf("%-48s %12.4f %12.4f %8.2f\n", p.label.c_str(), ours->second, theirs->second,
                ours->second / theirs->second);
  }
  benchmark::Shutdown();
  return 0;
}
