// The per-predictand and per-model work on several threads, and the eigen-decomposition of a
// large matrix on several threads, write the same run as one thread: the console, the listing,
// the log and every file byte for byte, for both methods. The data are generated here (a climate
// field that chronologies follow loosely and predictands closely) or shipped in examples/.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/splitmix.h"
#include "common/layout.h"
#include "support/sandbox.h"
#include "support/tree_files.h"

namespace lunvo::testing {
namespace {

// The console and every file a run leaves in its folder.
std::map<std::string, std::string> run_and_collect(const std::map<std::string, std::string>& inputs,
                                                   const std::string& answers, int threads) {
  Sandbox box;
  for (const auto& [name, text] : inputs) box.put(name, text);
  const RunResult r = box.run_in_process(answers, threads);
  std::map<std::string, std::string> out;
  for (const std::string& name : box.files()) out[name] = box.read(name);
  out[".console"] = r.console;
  out[".status"] = std::to_string(r.status);
  return out;
}

// Runs on one thread and on eight; the run ends normally, leaves at least `at_least_files` files
// and streams, and the same bytes in each. `expected` names a console line the run must show,
// so that a run that ended early cannot pass.
void expect_same_run(const std::map<std::string, std::string>& inputs, const std::string& answers,
                     std::size_t at_least_files, const std::string& expected) {
  const std::map<std::string, std::string> one = run_and_collect(inputs, answers, 1);
  ASSERT_EQ(one.at(".status"), "0") << one.at(".console");
  ASSERT_NE(one.at(".console").find(expected), std::string::npos) << one.at(".console");
  EXPECT_GE(one.size(), at_least_files);
  const std::map<std::string, std::string> eight = run_and_collect(inputs, answers, 8);
  ASSERT_EQ(eight.size(), one.size());
  for (const auto& [name, text] : one) {
    ASSERT_TRUE(eight.contains(name)) << name;
    EXPECT_TRUE(eight.at(name) == text) << name << " differs between one and eight threads";
  }
}

// ---------------------------------------------------------------------------------------------
// Generated data

struct Draw : SplitMix {
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53 - 0.5; }  // [-0.5, 0.5)
};

// A climate field of a few persistent patterns from first_year on: site j's anomaly in a year is
// a mix of the patterns, weighted by the site, plus noise of its own.
class Field {
 public:
  static constexpr int kPatterns = 6;
  Field(int first_year, int years) : first_(first_year), pattern_(static_cast<std::size_t>(years) * kPatterns) {
    Draw d{7};
    std::vector<double> level(kPatterns, 0.0);
    for (int t = 0; t < years; ++t)
      for (int p = 0; p < kPatterns; ++p) {
        level[static_cast<std::size_t>(p)] = 0.6 * level[static_cast<std::size_t>(p)] + d.uniform();
        pattern_[static_cast<std::size_t>(t) * kPatterns + p] = level[static_cast<std::size_t>(p)];
      }
  }
  // Site j's anomaly in `year`, with `noise` of the site's own (drawn from d).
  double at(int j, int year, double noise, Draw& d) const {
    double sum = 0.0;
    for (int p = 0; p < kPatterns; ++p)
      sum += std::cos(0.7 * (j + 1) * (p + 1)) * pattern_[static_cast<std::size_t>(year - first_) * kPatterns + p];
    return sum + noise * d.uniform();
  }

 private:
  int first_;
  std::vector<double> pattern_;
};

// `count` chronologies (index files) over the years given, site numbers from `first_site`.
std::string chronologies(const Field& field, int count, int first_site, int first_year, int last_year,
                         double noise, char kind) {
  Draw d{static_cast<std::uint64_t>(first_site) * 31 + 5};
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::vector<int> values;
    for (int year = first_year; year <= last_year; ++year)
      values.push_back(static_cast<int>(std::lround(1000.0 + 300.0 * field.at(first_site + i, year, noise, d))));
    std::string id = std::to_string(100000 + i).substr(1);
    text += index_series(std::string(1, kind) + id, first_year, values);
  }
  return text;
}

// `count` monthly climate datasets (a title with the site's position, then twelve months a
// year), following the field closely.
std::string monthly_climate(const Field& field, int count, int first_year, int last_year) {
  Draw d{11};
  std::string text;
  for (int j = 0; j < count; ++j) {
    text += fmt("(a35,f5.1,4x,f6.1)", "Generated temperature " + std::to_string(j + 1), 31.0f + 0.5f * j,
                -110.0f + 0.25f * j);
    for (int year = first_year; year <= last_year; ++year) {
      std::vector<float> months(12);
      for (int m = 0; m < 12; ++m)
        months[static_cast<std::size_t>(m)] =
            static_cast<float>(12.0 - 9.0 * std::cos(6.283185307179586 * (m + 0.5) / 12.0) +
                               3.0 * field.at(j, year, 0.3, d));
      text += fmt("(i4,12f5.1)", year, months);
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Sixty predictands with everything on

struct Method {
  const char* name;
  const char* answers;  // the method menu and, for orthogonal spatial regression, its cutoff
  std::size_t files;    // at least this many files and streams
};
void PrintTo(const Method& m, std::ostream* os) { *os << m.name; }

class SixtyPredictands : public ::testing::TestWithParam<Method> {};

// 24 chronologies (prewhitened) and 15 climate datasets in four seasons as 60 predictands
// (prewhitened too, so that the reddened verification runs), the intermediate files on, long
// regression and verification output.
TEST_P(SixtyPredictands, WriteTheSameBytesOnOneAndEightThreads) {
  const Field field(1600, 421);
  const std::map<std::string, std::string> inputs = {
      {"x.crn", chronologies(field, 24, 1, 1600, 2008, 1.5, 'X')},
      {"y.txt", monthly_climate(field, 15, 1895, 2020)}};
  std::string answers = "\nN\ny\nn\nThreads\nx.crn\n2\n\n\ny\n1700\n2000\nn\n";
  answers += "y.txt\n3\n1\n15\n\n1\n00001112111211121112\n\ny\n1896\n2020\nn\n1925\n2004\n";
  answers += std::string(GetParam().answers) + "0.05\n2\n1\n3\nL\nL\n";
  expect_same_run(inputs, answers, GetParam().files, "Finished with reddened lunvoOSX reconstructions");
}

// Point by point: per predictand with a model, the screened-predictors, eigenloads and scores
// files. Orthogonal spatial regression keeps every predictand component, so that more than 10
// are modelled and nothing pauses.
INSTANTIATE_TEST_SUITE_P(Methods, SixtyPredictands,
                         ::testing::Values(Method{"PointByPoint", "1\n", 140}, Method{"OrthogonalSpatial", "2\n4\n", 40}),
                         [](const ::testing::TestParamInfo<Method>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Many predictands

// Enough predictand series that every part of the eigen-decomposition of their correlations in
// orthogonal spatial regression is worked on several threads: the Householder reduction shares
// out only the steps whose active block is of order 512 or more (here its first 88), the QL
// rotations and the accumulation every order from 256 on.
constexpr int kManyPredictands = 600;

// 40 chronologies over 1600-2000 and kManyPredictands predictand chronologies over 1850-2000.
std::map<std::string, std::string> many_predictands() {
  const Field field(1600, 401);
  return {{"x.crn", chronologies(field, 40, 1, 1600, 2000, 1.5, 'X')},
          {"y.crn", chronologies(field, kManyPredictands, 1001, 1850, 2000, 0.4, 'Y')}};
}

// The answers for many_predictands with the method's answers: calibrated on 1901-2000, short
// output, no intermediate files.
std::string many_predictands_answers(const std::string& method) {
  return "\nN\nn\nn\nMany\nx.crn\n2\n\n\nn\nn\ny.crn\n2\n\n\nn\nn\n1901\n2000\n" + method + "0.05\n2\n1\n3\nS\nS\n";
}

class ManyPredictands : public ::testing::TestWithParam<Method> {};

TEST_P(ManyPredictands, WriteTheSameBytesOnOneAndEightThreads) {
  expect_same_run(many_predictands(), many_predictands_answers(GetParam().answers), GetParam().files,
                  "Finished with non-prewhitened lunvoOSX reconstructions");
}

// Orthogonal spatial regression keeps the first 20 predictand components: more than 10, so that
// nothing pauses.
INSTANTIATE_TEST_SUITE_P(Methods, ManyPredictands,
                         ::testing::Values(Method{"PointByPoint", "1\n", 5}, Method{"OrthogonalSpatial", "2\n0\n20\n", 5}),
                         [](const ::testing::TestParamInfo<Method>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The count set by the user

// The threads of this process now, as the system counts them.
int threads_now() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return 0;
}

// The most threads this process had while `work` ran, looked at every tenth of a millisecond
// by a thread of its own (counted too).
int most_threads_during(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::atomic<int> most{0};
  std::thread watch([&] {
    do {
      most = std::max(most.load(), threads_now());
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (!done);
  });
  work();
  done = true;
  watch.join();
  return most;
}

// LUNVO_THREADS=1 starts no thread in a run whose work would go to several; a count of four
// does start threads, which the watch sees. On a busy machine the watch may get no processor
// while the threads live, so the run of four is tried a few times before the watch counts as
// blind.
TEST(ThreadedRuns, LunvoThreadsOfOneStartsNoThread) {
  const std::map<std::string, std::string> inputs = many_predictands();
  const std::string answers = many_predictands_answers("1\n");
  const int alone = most_threads_during([] {});
  const auto most_in_a_run = [&](const char* setting) {
    Sandbox box;
    for (const auto& [name, text] : inputs) box.put(name, text);
    RunResult r;
    const int most = most_threads_during([&] { r = box.run_in_process(answers, 0, setting); });
    EXPECT_EQ(r.status, 0) << r.console;
    return most;
  };
  EXPECT_EQ(most_in_a_run("1"), alone) << "LUNVO_THREADS=1";
  int most = alone;
  for (int attempt = 0; attempt < 5 && most <= alone; ++attempt) most = most_in_a_run("4");
  EXPECT_GT(most, alone) << "LUNVO_THREADS=4";
}

// ---------------------------------------------------------------------------------------------
// The shipped example

// Nine lagged predictands of the shipped example, few enough for the component and step tables
// on the console: the replay of a typed run (a replay has no pauses, so it may use threads).
TEST(ThreadedRuns, AReplayOfNinePredictandsWritesTheSameBytesOnOneAndEightThreads) {
  std::map<std::string, std::string> inputs;
  for (const char* name : {"predictors.crn", "predictands.crn", "predictand_coords.txt"})
    inputs[name] = example_file(name);
  std::string typed = "\nN\ny\nn\nNine\npredictors.crn\n2\n\n\nn\nn\n";
  typed += "predictands.crn\n2\n3\npredictand_coords.txt\n\nn\n1820\n2008\nY\n1820\n2008\ny\ny\n00001110000\n";
  typed += "1901\n1970\n1\n0.1\n2\n3\n3\nL\n";
  for (int i = 0; i < 40; ++i) typed += "L\n";
  Sandbox box;
  for (const auto& [name, text] : inputs) box.put(name, text);
  const RunResult r = box.run_in_process(typed, 1);
  ASSERT_EQ(r.status, 0) << r.console;
  inputs["old.txt"] = box.read("lunvoOSX_log.txt");
  expect_same_run(inputs, "\ny\nold.txt\n\n", 9, "Finished with");
}

// A generated field: 80 predictors over 400 years, 40 predictands over 120 years, each following
// three of the predictors. Point by point without the intermediate files, a run forms the
// component scores outside the calibration years only for its models' own components, and its
// result files are those of the run that writes every score to its files; on eight threads
// the run is the one of a single thread.
TEST(ThreadedRuns, AGeneratedFieldWritesTheSameResultsWithoutTheIntermediateFiles) {
  std::vector<std::vector<int>> predictors;
  std::string x;
  for (int i = 0; i < 80; ++i) {
    predictors.push_back(index_values(static_cast<std::uint32_t>(101 + i), 400));
    x += index_series("X" + right_justified(10000 + i, 5), 1601, predictors.back());
  }
  std::string y;
  const std::vector<int> noise = index_values(7, 40 * 120);
  for (int j = 0; j < 40; ++j) {
    std::vector<int> values;
    for (int t = 0; t < 120; ++t) {
      int sum = 0;
      for (const int i : {j, j + 17, j + 39}) sum += predictors[static_cast<std::size_t>(i)][280 + t] - 1000;
      values.push_back(1000 + sum / 2 + (noise[static_cast<std::size_t>(j * 120 + t)] - 1000) / 2);
    }
    y += index_series("Y" + right_justified(10000 + j, 5), 1881, values);
  }
  const std::map<std::string, std::string> inputs = {{"x.crn", x}, {"y.crn", y}};
  const auto answers = [](char save) {
    return std::string("\nN\n") + save + "\nn\nField\nx.crn\n2\n\n\nn\nn\ny.crn\n2\n\n\nn\nn\n1911\n2000\n1\n" +
           "0.05\n2\n1\n3\nS\nS\n";
  };
  const std::map<std::string, std::string> all_scores = run_and_collect(inputs, answers('y'), 1);
  ASSERT_EQ(all_scores.at(".status"), "0") << all_scores.at(".console");
  ASSERT_TRUE(all_scores.contains("lunvoOSX_ind_pcscores_dep_var_1.txt"));
  const std::map<std::string, std::string> models_only = run_and_collect(inputs, answers('n'), 1);
  ASSERT_EQ(models_only.at(".status"), "0") << models_only.at(".console");
  for (const char* name : {"lunvoOSX_calver_npw_all.txt", "lunvoOSX_npw_recons_col.txt"}) {
    ASSERT_TRUE(models_only.contains(name)) << name;
    EXPECT_TRUE(models_only.at(name) == all_scores.at(name)) << name << " differs without the intermediate files";
  }
  expect_same_run(inputs, answers('n'), 5, "Finished with");
}

}  // namespace
}  // namespace lunvo::testing
