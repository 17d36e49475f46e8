// Kernel timings: htdql beside LAPACK's ssyev and ssyevd (the divide-and-conquer driver that
// numpy and scipy users get), and cross beside a correlation matrix built on BLAS's ssyrk, on
// the same inputs. The yardsticks run on one thread; htdql on one thread and on all the
// machine's cores. The large sizes take several samples each (one sample of a large
// decomposition varies by a third from run to run). After the timings, one table of ratios
// (this program's median time over the yardstick's) from the same run.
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
void ssyevd_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda, float* w, float* work,
             const int* lwork, int* iwork, const int* liwork, int* info, std::size_t, std::size_t);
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

// htdql on `threads` threads (0: the machine's cores).
void run_htdql(benchmark::State& state, int n, int years, int threads) {
  const std::vector<float> a = correlation_input(years, n);
  std::vector<float> z(a.size()), d(n), e(n);
  OutFile none;
  HtdqlScratch scratch;
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), z.begin());
    int order = n;
    htdql(order, d, e, MatView{z.data(), n, n}, none, scratch, threads);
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

void run_ssyevd(benchmark::State& state, int n, int years) {
  const std::vector<float> a = correlation_input(years, n);
  std::vector<float> z(a.size()), w(n);
  int lwork = -1, liwork = -1, info = 0, iquery = 0;
  float query = 0;
  ssyevd_("V", "L", &n, z.data(), &n, w.data(), &query, &lwork, &iquery, &liwork, &info, 1, 1);
  // The size comes back as a 32-bit real, which may round below the need: the documented
  // minimum is taken when it is larger.
  lwork = std::max(static_cast<int>(query), 1 + 6 * n + 2 * n * n);
  liwork = std::max(iquery, 3 + 5 * n);
  std::vector<float> work(static_cast<std::size_t>(lwork));
  std::vector<int> iwork(static_cast<std::size_t>(liwork));
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), z.begin());
    ssyevd_("V", "L", &n, z.data(), &n, w.data(), work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1);
    if (info != 0) state.SkipWithError("ssyevd failed");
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

// Prints as usual and keeps each benchmark's real time per iteration in seconds, one entry per
// sample.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        seconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime() /
                                              benchmark::GetTimeUnitMultiplier(run.time_unit));
  }
  std::map<std::string, std::vector<double>> seconds;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t k = v.size() / 2;
  return v.size() % 2 == 1 ? v[k] : (v[k - 1] + v[k]) / 2;
}

// A benchmark with `samples` samples of its time (each of as many iterations as the library
// chooses; one for a large decomposition).
void register_one(const std::string& name, int samples, auto run) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMillisecond)->UseRealTime();
  if (samples > 1) b->Repetitions(samples)->ReportAggregatesOnly(false);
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
  constexpr int kLargeOrder = 2000;  // from this order on, several samples
  constexpr int kLargeSamples = 3;

  std::vector<Pair> pairs;
  for (const EigenSize s : eigen_sizes) {
    const std::string size = "n=" + std::to_string(s.n) + " (" + std::to_string(s.years) + " years)";
    const std::string tag = std::to_string(s.n);
    const int samples = s.n >= kLargeOrder ? kLargeSamples : 1;
    register_one("htdql/" + tag, samples, [s](benchmark::State& st) { run_htdql(st, s.n, s.years, 1); });
    register_one("htdql_all_cores/" + tag, samples, [s](benchmark::State& st) { run_htdql(st, s.n, s.years, 0); });
    register_one("ssyev/" + tag, samples, [s](benchmark::State& st) { run_ssyev(st, s.n, s.years); });
    register_one("ssyevd/" + tag, samples, [s](benchmark::State& st) { run_ssyevd(st, s.n, s.years); });
    for (const char* ours : {"htdql", "htdql_all_cores"})
      for (const char* theirs : {"ssyev", "ssyevd"})
        pairs.push_back({std::string(ours) + " vs " + theirs + ", " + size, std::string(ours) + "/" + tag,
                         std::string(theirs) + "/" + tag});
  }
  for (const CrossSize s : cross_sizes) {
    const std::string size = std::to_string(s.years) + " years x " + std::to_string(s.sites);
    const std::string tag = std::to_string(s.years) + "x" + std::to_string(s.sites);
    register_one("cross/" + tag, 1, [s](benchmark::State& st) { run_cross(st, s.years, s.sites); });
    register_one("ssyrk_correlation/" + tag, 1, [s](benchmark::State& st) { run_ssyrk_correlation(st, s.years, s.sites); });
    pairs.push_back({"cross vs ssyrk correlation, " + size, "cross/" + tag, "ssyrk_correlation/" + tag});
  }

  // Colours only on a terminal.
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-52s %8s %12s %12s %8s\n", "kernel, size (median of samples)", "samples", "lunvo s", "BLAS s",
              "ratio");
  for (const Pair& p : pairs) {
    const auto ours = reporter.seconds.find(p.ours);
    const auto theirs = reporter.seconds.find(p.theirs);
    if (ours == reporter.seconds.end() || theirs == reporter.seconds.end()) continue;  // filtered out
    const double a = median(ours->second), b = median(theirs->second);
    std::printf("%-52s %8zu %12.4f %12.4f %8.2f\n", p.label.c_str(), ours->second.size(), a, b, a / b);
  }
  benchmark::Shutdown();
  return 0;
}
