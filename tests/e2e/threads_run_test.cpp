// The per-predictand and per-model work on several threads writes the same run as one thread:
// the console, the listing, the log and every file byte for byte, for both methods, with long
// output and the intermediate files on (files for every predictand).
#include <gtest/gtest.h>

#include <map>
#include <string>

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

void expect_same_run(const std::map<std::string, std::string>& inputs, const std::string& answers,
                     std::size_t at_least_files) {
  const std::map<std::string, std::string> one = run_and_collect(inputs, answers, 1);
  ASSERT_EQ(one.at(".status"), "0") << one.at(".console");
  EXPECT_GE(one.size(), at_least_files);
  const std::map<std::string, std::string> eight = run_and_collect(inputs, answers, 8);
  ASSERT_EQ(eight.size(), one.size());
  for (const auto& [name, text] : one) {
    ASSERT_TRUE(eight.contains(name)) << name;
    EXPECT_TRUE(eight.at(name) == text) << name << " differs between one and eight threads";
  }
}

struct Method {
  const char* name;
  const char* answers;  // the method menu and, for orthogonal spatial regression, its cutoff (all
                        // components, so that more than 10 are modelled and nothing pauses)
  std::size_t files;    // at least this many files and streams: the per-predictand files are there
};

class ThreadedRuns : public ::testing::TestWithParam<Method> {};

// 24 real chronologies (prewhitened) and the Palmer drought index of 15 divisions in four
// seasons as 60 predictands (prewhitened too, so that the reddened verification runs), the
// intermediate files on, long regression and verification output.
TEST_P(ThreadedRuns, SixtyPredictandsWriteTheSameBytesOnOneAndEightThreads) {
  LUNVO_REQUIRE_SHARED_DATA();
  std::string chronologies;
  for (const char* site : {"az568", "az571", "az573", "az574", "az579", "az580", "az581", "az583",
                           "az586", "az589", "az590", "az591", "az593", "nm580", "nm583", "nm584",
                           "nm586", "nm587", "nm590", "nm592", "nm600", "nm608", "nm609", "nm616"})
    chronologies += shared_file(std::string("real/crn/") + site + ".crn");
  const std::map<std::string, std::string> inputs = {
      {"x.crn", chronologies}, {"y.txt", shared_file("real/climate/pdsi_az_nm_divisions.yr12.txt")}};
  std::string answers = "\nN\ny\nn\nThreads\nx.crn\n2\n\n\ny\n1700\n2000\nn\n";
  answers += "y.txt\n3\n1\n15\n\n3\n00001112111211121112\n\ny\n1896\n2020\nn\n1925\n2004\n";
  answers += std::string(GetParam().answers) + "0.05\n2\n1\n3\nL\nL\n";
  // Per predictand (or component) with a model the screened-predictors, eigenloads and scores
  // files.
  expect_same_run(inputs, answers, GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(Methods, ThreadedRuns,
                         ::testing::Values(Method{"PointByPoint", "1\n", 140}, Method{"OrthogonalSpatial", "2\n4\n", 40}),
                         [](const ::testing::TestParamInfo<Method>& info) { return std::string(info.param.name); });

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
  expect_same_run(inputs, "\ny\nold.txt\n\n", 9);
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
  expect_same_run(inputs, answers('n'), 5);
}

}  // namespace
}  // namespace lunvo::testing
