// Whole runs through the method menu: point-by-point and orthogonal spatial regression on the
// shipped example's real chronologies with their files and replays, the method and
// eigenvector-cutoff dialogues on a small field, and the stops of orthogonal spatial regression.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"
#include "support/tree_files.h"

namespace lunvo::testing {
namespace {

// Every predictor, all predictor components, the t-statistic with a blank cut-off (every step
// passes), short output; then Returns for the pauses after the models.
const std::string kRegression = "1.0\n2\n4\n1\n\nS\n" + std::string(12, '\n');

// The run's own files as they stand (the log file aside), the listing from the title on: the
// same in an interactive run and in its replay.
std::map<std::string, std::string> run_files(const Sandbox& box) {
  std::map<std::string, std::string> files = box.files_starting("lunvoOSX_");
  files.erase("lunvoOSX_log.txt");
  files["lunvoOSX_out.txt"] = box.listing_after_title();
  return files;
}

std::vector<std::string> lines_of(const std::string& text) { return split_records(text); }

// The log lines after the calibration years, up to the first of the regression options.
std::vector<std::string> method_log(const Sandbox& box) {
  const std::vector<std::string> log = lines_of(box.read("lunvoOSX_log.txt"));
  auto at = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with(" Calibration last year:"); });
  if (at == log.end()) return {};
  auto to = std::find_if(at, log.end(), [](const std::string& l) { return l.starts_with(" Screening Alpha Level:"); });
  return std::vector<std::string>(at + 1, to);
}

// --- Real chronologies --------------------------------------------------------------------

// Eight chronologies as predictors, three as predictands (1809-2008, their last 200 years).
constexpr int kPredictands = 3;

struct RealCase {
  const char* name;
  const char* save;                  // the save-intermediate answer
  const char* predictands;           // the predictand file's answers up to the lag question
  const char* method;                // the method answers
  std::vector<std::string> log;      // the stage's log lines
  const char* listing;               // the stage's listing lines
  std::vector<std::string> written;  // files of the stage that the run writes
  std::vector<std::string> absent;   // and those it does not
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

class RealMethods : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealMethods, RunTheStageAndReplayToByteIdenticalFiles) {
  const RealCase& c = GetParam();
  Sandbox box;
  put_example_chronologies(box);
  const RunResult r = box.run(std::string("\nN\n") + c.save + "\nn\nReal chronologies\nx.crn\n2\n\n\nn\nn\n" + c.predictands +
                              "n\n1900\n1980\n" + c.method + kRegression);
  ASSERT_NE(r.console.find("Long (L) or Short (S) regression output"), std::string::npos) << r.console;
  EXPECT_EQ(method_log(box), c.log);
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find(c.listing), std::string::npos) << listing;
  for (const std::string& name : c.written) EXPECT_TRUE(box.exists(name)) << name;
  for (const std::string& name : c.absent) EXPECT_FALSE(box.exists(name)) << name;

  const std::map<std::string, std::string> files = run_files(box);
  const RunResult again = box.replay();
  EXPECT_EQ(again.status, r.status) << again.console;
  EXPECT_EQ(run_files(box), files);
}

INSTANTIATE_TEST_SUITE_P(
    Both, RealMethods,
    ::testing::Values(
        RealCase{"PointByPoint",
                 "y",
                 "y.crn\n2\n\n\nn\n",
                 "1\n",
                 {" Point-by-Point Regression:          1"},
                 "\n         Point-by-Point Regression option chosen\n\n         Criteria for screening predictors:\n",
                 {"lunvoOSX_ind_corrs&betas_3.txt"},
                 {"lunvoOSX_npw_dep_eigrecs.txt", "lunvoOSX_dep_eigenloadings.txt", "lunvoOSX_dep_pcscores.txt"}},
        RealCase{"SpatialSaved",
                 "y",
                 "y.crn\n2\n\n\nn\n",
                 "2\n3\n",
                 {" Orthogonal Spatial Regression:      2", " Eigenvalue cutoff option:           3"},
                 "\n         Orthogonal Spatial Regression option chosen\n"
                 "         Eigenvector selection criterion: Ivor Tavel PVP\n\n\n"
                 "                      Principal Component Analysis Of Predictands\n\n"
                 "         Component   Orig Lamda   Res Lamda   % Variance   Cumulative %   Cum Product\n\n"
                 "              1",
                 {"lunvoOSX_npw_dep_eigrecs.txt", "lunvoOSX_dep_eigenloadings.txt", "lunvoOSX_dep_pcscores.txt"},
                 {"lunvoOSX_wht_dep_eigrecs.txt", "lunvoOSX_ind_corrs&betas_3.txt"}},
        // Predictands over 1850-2004, prewhitened: the white eigenvector reconstructions; nothing
        // else saved.
        RealCase{"SpatialPrewhitenedNotSaved",
                 "n",
                 "y.crn\n2\n\nn\n1850\n2004\ny\n1860\n2000\n",
                 "2\n2\n90\n",
                 {" Orthogonal Spatial Regression:      2", " Eigenvalue cutoff option:           2",
                  " Cumulative percent:               90."},
                 "\n         Orthogonal Spatial Regression option chosen\n"
                 "         Eigenvector selection criterion: Cumulative Percent --  90.\n",
                 {"lunvoOSX_wht_dep_eigrecs.txt"},
                 {"lunvoOSX_npw_dep_eigrecs.txt", "lunvoOSX_dep_eigenloadings.txt", "lunvoOSX_dep_pcscores.txt"}}),
    [](const ::testing::TestParamInfo<RealCase>& i) { return std::string(i.param.name); });

// The component table on the console and in the listing, the retained count and the three
// files of a spatial run.
TEST(SpatialRun, ComponentTableRetainedCountAndFiles) {
  Sandbox box;
  put_example_chronologies(box);
  const RunResult r = box.run("\nN\ny\nn\nReal chronologies\nx.crn\n2\n\n\nn\nn\ny.crn\n2\n\n\nn\nn\n1900\n1980\n2\n3\n" +
                              kRegression);
  const std::string heading = "Component   Orig Lamda   Res Lamda   % Variance   Cumulative %   Cum Product";
  const std::string console_heading = "\n              Principal Component Analysis Of Predictands\n\n " + heading + "\n";
  const std::size_t at = r.console.find(console_heading);
  ASSERT_NE(at, std::string::npos) << r.console;
  const std::vector<std::string> console = lines_of(r.console.substr(at + console_heading.size()));
  const std::string listing = box.read("lunvoOSX_out.txt");
  const std::string listing_heading = "         " + heading + "\n\n";
  const std::size_t lat = listing.find(listing_heading);
  ASSERT_NE(lat, std::string::npos);
  const std::vector<std::string> listed = lines_of(listing.substr(lat + listing_heading.size()));

  // Three rows (the correlations of three predictands over 81 years have three eigenvalues,
  // summing to 3), the same six values on both streams. PVP retains the components before the
  // first cumulative product below 1.
  const int ny = kPredictands;
  int retained = -1;
  double orig_sum = 0;
  for (int i = 1; i <= ny; ++i) {
    const std::string& row = console[static_cast<std::size_t>(i - 1)];
    SCOPED_TRACE(row);
    ASSERT_EQ(row.size(), 76u);
    EXPECT_EQ(listed[static_cast<std::size_t>(i - 1)], "        " + row);
    EXPECT_EQ(std::stoi(row.substr(0, 7)), i);
    orig_sum += std::stod(row.substr(7, 14));
    if (retained < 0 && std::stod(row.substr(61, 15)) < 1.0) retained = i - 1;
  }
  EXPECT_NEAR(orig_sum, ny, 0.006);
  EXPECT_EQ(console[static_cast<std::size_t>(ny - 1)].substr(47, 14), "       100.000");
  ASSERT_GT(retained, 0);
  EXPECT_EQ(console[static_cast<std::size_t>(ny)], "");
  EXPECT_EQ(console[static_cast<std::size_t>(ny + 1)],
            " Predictand eigenvectors have been retained: " + std::string(retained < 10 ? "  " : " ") +
                std::to_string(retained));
  EXPECT_EQ(listed[static_cast<std::size_t>(ny)], "");  // no listing twin of the retained line

  const std::vector<std::string> loadings = lines_of(box.read("lunvoOSX_dep_eigenloadings.txt"));
  ASSERT_EQ(loadings.size(), static_cast<std::size_t>(ny + 2));
  EXPECT_EQ(loadings[0], " retained eigenvector loadings of predictands");
  EXPECT_EQ(loadings[1].size(), 18u + 8u * static_cast<std::size_t>(retained));
  EXPECT_EQ(loadings[static_cast<std::size_t>(ny + 1)].substr(0, 19), "   3    0.00   0.00");

  const std::vector<std::string> scores = lines_of(box.read("lunvoOSX_dep_pcscores.txt"));
  ASSERT_EQ(scores.size(), 200u + 2u);  // the predictands' years, 1809-2008
  EXPECT_EQ(scores[0], " retained principal component scores of predictands");
  EXPECT_EQ(scores[2].substr(0, 5), " 1809");
  EXPECT_EQ(scores[2].size(), 5u + 8u * static_cast<std::size_t>(retained));

  const std::vector<std::string> recons = lines_of(box.read("lunvoOSX_npw_dep_eigrecs.txt"));
  EXPECT_EQ(recons[0], " The NON-PREWHITENED eigenvector reconstructions (no AR prewhitening used):");
  EXPECT_EQ(recons[1].substr(0, 14), " year        1");
  EXPECT_EQ(recons[2].substr(0, 5), " 1652");
  EXPECT_EQ(recons.back().substr(0, 5), " 2004");
}

// --- A small field: five predictands, three predictors ------------------------------------

void put_small_field(const Sandbox& box, bool constant_second = false) {
  box.put("x.crn", index_series("PREA01", 1900, index_values(1, 81)) + index_series("PREB01", 1900, index_values(2, 81)) +
                       index_series("PREC01", 1900, index_values(3, 81)));
  std::string y;
  for (int j = 1; j <= 5; ++j) {
    const std::vector<int> values = constant_second && j == 2 ? std::vector<int>(70, 1000) : index_values(10 + j, 70);
    y += index_series("PRD" + std::string(1, static_cast<char>('A' + j - 1)) + "01", 1901, values);
  }
  box.put("y.crn", y);
}

const std::string kSmallStart = "\nN\nn\nn\nField\nx.crn\n2\n\n\n\n\ny.crn\n2\n\n\n\n\n1901\n1970\n";

const std::string kMethodPrompt =
    "\n You may reconstruct a field of predictands one by\n one or jointly using predictand eigenvectors. The\n"
    " former is the point-by-point method championed by\n T.M. Varn. The latter is the orthogonal spatial\n"
    " regression method of J.L. Oslund. Take your choice:\n    Point-by-Point Regression      (1)\n"
    "    Orthogonal Spatial Regression  (2)      ==> ";
const std::string kCutoffPrompt =
    "\n Enter predictand eigenvalue cutoff criterion:\n    First m eigenvectors        (0)\n"
    "    Eigenvalue-1                (1)\n    Cumulative percent          (2)\n"
    "    Ivor Tavel PVP              (3)\n    All m eigenvectors          (4)         ==> ";
const std::string kFirstMPrompt = "\n How many eigenvectors (I4)                 ==> ";
const std::string kPercentPrompt = "\n Enter the cumulative percent (e.g. 80, 90) ==> ";

TEST(MethodDialogue, AnswersAskedAgainLoggedListedAndReplayed) {
  struct Case {
    const char* answers;
    std::size_t method_prompts, cutoff_prompts, m_prompts, percent_prompts;
    std::vector<std::string> log;
    const char* listing;  // the criterion line, or the method line alone
    int retained;         // -1: the run stops before the table
  };
  const Case cases[] = {
      {"3\nx\n1\n", 3, 0, 0, 0, {" Point-by-Point Regression:          1"}, "Point-by-Point Regression option chosen\n", -1},
      {"2\n9\na\n0\n6\n0\n4\n", 1, 3, 3, 0,
       {" Orthogonal Spatial Regression:      2", " Eigenvalue cutoff option:           0",
        " First m eigenvectors selected:      4"},
       "Eigenvector selection criterion: First   4 Eigenvectors\n", 4},
      // A blank cutoff answer is option 0; m may be as large as the number of predictands.
      {"2\n\n5\n", 1, 1, 1, 0,
       {" Orthogonal Spatial Regression:      2", " Eigenvalue cutoff option:           0",
        " First m eigenvectors selected:      5"},
       "Eigenvector selection criterion: First   5 Eigenvectors\n", 5},
      // An option of two digits is asked again; a typed decimal point is honoured.
      {"2\n21\n2\n101\n87.4\n", 1, 2, 0, 2,
       {" Orthogonal Spatial Regression:      2", " Eigenvalue cutoff option:           2",
        " Cumulative percent:               87."},
       "Eigenvector selection criterion: Cumulative Percent --  87.\n", -2},
      {"2\n4\n", 1, 1, 0, 0, {" Orthogonal Spatial Regression:      2", " Eigenvalue cutoff option:           4"},
       "Eigenvector selection criterion: All M Eigenvectors\n", 5},
      {"2\n1\n", 1, 1, 0, 0, {" Orthogonal Spatial Regression:      2", " Eigenvalue cutoff option:           1"},
       "Eigenvector selection criterion: Eigenvalue-1\n", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Sandbox box;
    put_small_field(box);
    const RunResult r = box.run(kSmallStart + c.answers + kRegression);
    EXPECT_EQ(count_of(r.console, kMethodPrompt), c.method_prompts);
    EXPECT_EQ(count_of(r.console, kCutoffPrompt), c.cutoff_prompts);
    EXPECT_EQ(count_of(r.console, kFirstMPrompt), c.m_prompts);
    EXPECT_EQ(count_of(r.console, kPercentPrompt), c.percent_prompts);
    EXPECT_EQ(method_log(box), c.log);
    const std::string listing = box.read("lunvoOSX_out.txt");
    EXPECT_NE(listing.find(std::string("\n         ") + c.listing), std::string::npos) << listing;
    if (c.retained >= 0) {
      EXPECT_NE(r.console.find(fmt("(/1x,'Predictand eigenvectors have been retained: ',i3)", c.retained)),
                std::string::npos);
    }
    const std::map<std::string, std::string> files = run_files(box);
    const RunResult again = box.replay();
    EXPECT_EQ(again.status, r.status);
    EXPECT_EQ(run_files(box), files);
  }
}

TEST(MethodDialogue, TheStopAnswerEndsTheRunSilently) {
  for (const char* answers : {"/\n", "2\n/\n", "2\n0\n/\n", "2\n2\n/\n"}) {
    SCOPED_TRACE(answers);
    Sandbox box;
    put_small_field(box);
    const RunResult r = box.run(kSmallStart + answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.console.ends_with("==> ")) << r.console;
  }
}

// The cumulative percent cut-off of both component tables: 100 retains every component the
// table lists; a percent that a row's cumulative percent exceeds retains the rows before that
// row. The predictands' cumulative percents are 29.1, 51.4, 69.2, 86.0, 100; those of the three
// predictors of every predictand 45.0, 77.0, 100.
TEST(SpatialRun, CumulativePercentCutOffsOfBothTables) {
  struct Case {
    const char* percent;  // for both tables
    int predictand_components;
    int predictor_components;
  };
  for (const Case& c : {Case{"100", 5, 3}, Case{"90", 4, 2}, Case{"60", 2, 1}}) {
    SCOPED_TRACE(c.percent);
    Sandbox box;
    put_small_field(box);
    const std::string percent = std::string(c.percent) + "\n";
    const RunResult r =
        box.run(kSmallStart + "2\n2\n" + percent + "1.0\n2\n2\n" + percent + "1\n\nS\n" + std::string(12, '\n'));
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(fmt("(/1x,'Predictand eigenvectors have been retained: ',i3)", c.predictand_components)),
              std::string::npos);
    EXPECT_EQ(count_of(r.console, fmt("(/1x,i3,' Predictor eigenvectors have been retained')", c.predictor_components)),
              static_cast<std::size_t>(c.predictand_components));
    // Every retained component has its model.
    EXPECT_EQ(lines_of(box.read("lunvoOSX_npw_dep_eigrecs.txt"))[1].size(), 5u + 9u * c.predictand_components);

    const std::map<std::string, std::string> files = run_files(box);
    const RunResult again = box.replay();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(run_files(box), files);
  }
}

// A replayed first m of 0 or less retains nothing, and the run ends as one without models.
TEST(SpatialRun, AReplayedFirstMOfZeroOrLessRetainsNothing) {
  Sandbox box;
  put_small_field(box);
  box.run(kSmallStart + "2\n0\n2\n" + kRegression);
  std::vector<std::string> log = lines_of(box.read("lunvoOSX_log.txt"));
  const auto at = std::find(log.begin(), log.end(), " First m eigenvectors selected:      2");
  ASSERT_NE(at, log.end()) << box.read("lunvoOSX_log.txt");
  for (const char* m : {"   0", "  -3"}) {
    SCOPED_TRACE(m);
    *at = std::string(" First m eigenvectors selected:   ") + m;
    const RunResult r = box.replay(joined_lines(log));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("\n Predictand eigenvectors have been retained:   0\n"), std::string::npos) << r.console;
    EXPECT_TRUE(r.console.ends_with("\nNo regression models passed\n")) << r.console;
    EXPECT_NE(box.read("lunvoOSX_out.txt").find(std::string("Eigenvector selection criterion: First ") + (m + 1) + " Eigenvectors"),
              std::string::npos);
  }
}

// A predictand without calibration variance stops the run before the decomposition, naming it.
TEST(SpatialRun, AConstantPredictandStopsTheRunBeforeTheDecomposition) {
  Sandbox box;
  put_small_field(box, true);
  const RunResult r = box.run(kSmallStart + "2\n4\n" + kRegression);
  const std::string message =
      " *** No predictand eigenvectors: predictand    2 (PRDB01) has no variance over the calibration period\n";
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.console.ends_with(kMethodPrompt + message)) << r.console;
  EXPECT_NE(box.read("lunvoOSX_out.txt").find("\n         *** No predictand eigenvectors: predictand    2 (PRDB01)"),
            std::string::npos);
  EXPECT_EQ(method_log(box), std::vector<std::string>{" Orthogonal Spatial Regression:      2"});

  const RunResult again = box.replay();
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(again.console.ends_with(message)) << again.console;
}

}  // namespace
}  // namespace lunvo::testing
