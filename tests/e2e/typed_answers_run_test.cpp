// Whole runs on the shipped example's real chronologies with typed numbers that carry decimals
// or exponents, reach past the characters their question reads, or do not fit the log field they
// are written to, at each question whose answer is a logged number, and at the menus whose
// answer is an option number: either the number is asked again, or the run goes on with the
// value its log line holds, so that the replay of the log writes the same listing and files.
// Also the casewise beginning year, which its reader converts itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"
#include "support/tree_files.h"

namespace lunvo::testing {
namespace {

// The answers of a run, one member per question (or pair of questions) that takes a number; the
// defaults make a run through orthogonal spatial regression with the t-statistic criterion.
struct Answers {
  std::string predictor_coords = "\n";      // the tree-ring coordinates menu: none
  std::string new_years = "1850\n2004\n";  // the predictors' new common period
  std::string ar_years = "1860\n2000\n";   // the predictors' autoregression period
  std::string predictands = "y.crn\n2\n\n\nn\nn\n";  // the predictand data set, its menus and questions
  std::string calibration = "1900\n1980\n";
  std::string method = "2\n";
  std::string predictand_percent = "90\n";
  std::string level = "0.05\n";
  std::string predictor_percent = "90\n";
  std::string criterion = "1\n2\n";  // the criterion and its cut-off

  std::string text() const {
    return "\nN\nn\nn\nTyped answers\nx.crn\n2\n" + predictor_coords + "n\n" + new_years + "y\n" + ar_years + "n\n" +
           predictands + calibration + method + "2\n" + predictand_percent + level + "2\n2\n" + predictor_percent +
           criterion + "S\n" + std::string(12, '\n');
  }
};

// Monthly climate data in place of the predictand chronologies, from "c.txt": the datasets of
// the count, their January values (noise: no regression model passes on the first alone, in the
// replay as in the run), with the answers at the climate coordinates menu, the dataset count
// (and "Same format & climate mask for all?" after a count above 1), the format menu and the
// common interval.
std::string climate_predictands(const std::string& coords, const std::string& format,
                                const std::string& count = "1\n", const std::string& interval = "\n") {
  return "c.txt\n3\n" + coords + count + format + "1\n" + interval + "n\nn\n";
}

// Fifteen datasets in format 1 ("(i4,12f5.1)" after its title record) over the predictors'
// period.
std::string climate_file() {
  std::string text;
  for (std::uint32_t d = 0; d < 15; ++d) {
    text += "Noise " + std::to_string(d + 1) + "\n";
    const std::vector<int> values = index_values(7 + d, 155);
    for (int k = 0; k < 155; ++k) {
      char value[8];
      std::snprintf(value, sizeof value, "%5.1f", values[static_cast<std::size_t>(k)] / 10.0);
      text += right_justified(1850 + k, 4);
      for (int m = 0; m < 12; ++m) text += value;
      text += "\n";
    }
  }
  return text;
}

// Three sequential series, each a title line and its values over the predictors' period.
std::string series_file() {
  std::string text;
  for (std::uint32_t s = 0; s < 3; ++s) {
    text += "Series " + std::to_string(s + 1) + "\n";
    const std::vector<int> values = index_values(31 + s, 155);
    for (int k = 0; k < 155; ++k) {
      char value[8];
      std::snprintf(value, sizeof value, "%6.3f", values[static_cast<std::size_t>(k)] / 1000.0);
      text += value;
      if (k % 10 == 9 || k == 154) text += "\n";
    }
  }
  return text;
}

// The sequential series of "s.txt" in place of the predictand chronologies, with the answer at
// the series count.
std::string series_predictands(const std::string& count) {
  return "s.txt\n4\n\n" + count + "y\n1850\n2004\n(10f6.3)\n\nn\nn\n";
}

struct TypedCase {
  const char* name;
  std::string Answers::*question;
  std::string typed;
  const char* prompt;      // text of the question's prompt
  std::size_t prompts;     // times it stands on the console
  const char* log;         // the log line of the value taken
  // The console lines that say why an answer is asked again because it reaches past the
  // characters the question reads or its log line could not give it back, in order; an answer
  // the question's own checks refuse gets none.
  std::vector<std::string> reasons = {};
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

// The console lines that say why a typed number is asked again.
std::vector<std::string> reason_lines(const std::string& console) {
  std::vector<std::string> lines;
  for (const std::string& line : split_records(console)) {
    if (line.find(" would be logged as ") != std::string::npos || line.find(" is longer than the ") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The run's own files as they stand (the log file aside), and the listing from the title on:
// the same in an interactive run and in its replay, but for the blanks that end the climate
// reader's layout line of a menu option and its mask caption and month letters, which a replay
// lists as read from the log, padded to their fields. Those blanks are dropped.
std::map<std::string, std::string> run_files(const Sandbox& box) {
  std::map<std::string, std::string> files = box.files_starting("lunvoOSX_");
  files.erase("lunvoOSX_log.txt");
  std::string listing;
  bool months = false;  // the line after the mask caption: the month letters
  for (std::string line : split_records(box.listing_after_title())) {
    const bool caption = line.rfind("         Climate mask:", 0) == 0;
    if (caption || months || line.rfind("         Selected data format:", 0) == 0) {
      line.erase(line.find_last_not_of(' ') + 1);
    }
    months = caption;
    listing += line + "\n";
  }
  files["lunvoOSX_out.txt"] = listing;
  return files;
}

class TypedNumbers : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedNumbers, AreAskedAgainOrTakenAsLoggedSoThatTheReplayWritesTheSameFiles) {
  const TypedCase& c = GetParam();
  Answers answers;
  answers.*c.question = c.typed;
  Sandbox box;
  put_example_chronologies(box);
  box.put("c.txt", climate_file());
  box.put("s.txt", series_file());
  const RunResult r = box.run(answers.text());
  ASSERT_NE(r.console.find("Long (L) or Short (S) regression output"), std::string::npos) << r.console;
  EXPECT_EQ(count_of(r.console, c.prompt), c.prompts) << r.console;
  EXPECT_EQ(reason_lines(r.console), c.reasons) << r.console;
  const std::vector<std::string> log = split_records(box.read("lunvoOSX_log.txt"));
  EXPECT_NE(std::find(log.begin(), log.end(), c.log), log.end()) << box.read("lunvoOSX_log.txt");

  const std::map<std::string, std::string> files = run_files(box);
  const RunResult again = box.replay();
  EXPECT_EQ(again.status, r.status) << again.console;
  EXPECT_EQ(reason_lines(again.console), std::vector<std::string>{}) << again.console;
  EXPECT_EQ(run_files(box), files);
}

constexpr const char* kPercentPrompt = "Enter the cumulative percent (e.g. 80, 90) ==> ";

std::string longer(const char* typed, const char* characters) {
  return std::string("    *** ") + typed + " is longer than the " + characters +
         " this question reads: enter another value ***";
}

INSTANTIATE_TEST_SUITE_P(
    EachQuestion, TypedNumbers,
    ::testing::Values(
        // A year question reads four characters: "18.5" does not convert, "1.85e3" and "1850.7"
        // reach past the four.
        TypedCase{"NewYearWithDecimals", &Answers::new_years, "18.5\n1.85e3\n1850.7\n1850\n2004\n", "New first year",
                  4, " new first year:                  1850",
                  {"    *** 1.85e3 is longer than the 4 characters this question reads: enter another value ***",
                   "    *** 1850.7 is longer than the 4 characters this question reads: enter another value ***"}},
        TypedCase{"AutoregressionYearWithExponent", &Answers::ar_years, "1.86e3\n1860\n2000\n", "the autoregression:",
                  2, " First year for ar modeling:      1860",
                  {"    *** 1.86e3 is longer than the 4 characters this question reads: enter another value ***"}},
        TypedCase{"CalibrationYearWithExponent", &Answers::calibration, "19e2\n1900.4\n1900\n1980\n",
                  "Enter the calibration period:", 3, " Calibration first year:          1900",
                  {"    *** 1900.4 is longer than the 4 characters this question reads: enter another value ***"}},
        // The predictand cut-off's field has no decimals: 91.9 is 92, which retains two
        // components where 91.9 would retain one.
        TypedCase{"PredictandPercentRounded", &Answers::predictand_percent, "91.9\n", kPercentPrompt, 2,
                  " Cumulative percent:               92."},
        TypedCase{"PredictandPercentRoundedToOneHundred", &Answers::predictand_percent, "99.5\n", kPercentPrompt, 2,
                  " Cumulative percent:              100."},
        // Without a point the level's three implied decimals apply: "5e-2" is 5e-5, logged 0.000.
        TypedCase{"LevelLoggedAsZero", &Answers::level, "5e-2\n.05\n", "Enter the significance level", 2,
                  " Screening Alpha Level:          0.050",
                  {"    *** 5e-2 would be logged as 0.000: enter another value ***"}},
        // 85.4 is 85, which retains two predictor components where 85.4 would retain three.
        TypedCase{"PredictorPercentRounded", &Answers::predictor_percent, "85.4\n", kPercentPrompt, 2,
                  " Cumulative percent:               85."},
        TypedCase{"PredictorPercentRoundedToOneHundred", &Answers::predictor_percent, "99.99\n", kPercentPrompt, 2,
                  " Cumulative percent:              100."},
        // 1.64 is 1.6, which passes the second step (t = 1.628) where 1.64 would not.
        TypedCase{"TStatisticRounded", &Answers::criterion, "1\n1.64\n", "Enter the t-statistic", 1,
                  " t-statistic cutoff:               1.6"},
        TypedCase{"TStatisticOutsideItsField", &Answers::criterion, "1\n1000\n-100\n-99.9\n", "Enter the t-statistic", 3,
                  " t-statistic cutoff:             -99.9",
                  {"    *** 1000 would be logged as *****: enter another value ***",
                   "    *** -100 would be logged as *****: enter another value ***"}},
        TypedCase{"ProbabilityOutsideItsField", &Answers::criterion, "2\n12.5\n.05\n", "Enter the probability level",
                  2, " Probability level cutoff:       0.050",
                  {"    *** 12.5 would be logged as *****: enter another value ***"}},
        // Zeros past the field after its decimals leave the level as the field reads it.
        TypedCase{"LevelWithZerosPastItsField", &Answers::level, "0.1000\n", "Enter the significance level", 1,
                  " Screening Alpha Level:          0.100"},
        // A menu reads one character: "12" is asked again, and the next answer is the option
        // taken, not the answer to the question after the menu. The tree-ring coordinates menu
        // stands once more for the predictands.
        TypedCase{"TreeRingCoordinatesMenu", &Answers::predictor_coords, "12\n\n", "From 2 column data file  (3)", 3,
                  " No tree-ring coordinates data:      0", {longer("12", "1 character")}},
        TypedCase{"ClimateCoordinatesMenu", &Answers::predictands, climate_predictands("12\n0\n", "1\n"),
                  "From 2 column data file  (4)", 2, " No climate coordinates data:        0",
                  {longer("12", "1 character")}},
        TypedCase{"ClimateFormatMenu", &Answers::predictands, climate_predictands("0\n", "12\n2\n"),
                  "Enter format number (h for help)", 2, " Climate format option:              2",
                  {longer("12", "1 character")}},
        // Only an answer that begins like a number is held to the menu's one character: "abc" is
        // option "a", which asks for a layout of one's own.
        TypedCase{"ClimateFormatMenuWord", &Answers::predictands,
                  climate_predictands("0\n", "abc\n(i4,12f5.1)\n"), "Enter your own format", 1,
                  " Climate format option:              a"},
        // An integer field does not read a point, yet a whole number with a point is the whole
        // number, inside the field as past it; "15.5" is asked again, without a word, as before.
        TypedCase{"ClimateCountWithAPoint", &Answers::predictands, climate_predictands("0\n", "1\n", "15.\n\n"),
                  "How many climate datasets", 1, " Number of climate datasets         15"},
        TypedCase{"ClimateCountWithDecimals", &Answers::predictands, climate_predictands("0\n", "1\n", "15.5\n1\n"),
                  "How many climate datasets", 2, " Number of climate datasets          1"},
        TypedCase{"SeriesCountWithAPoint", &Answers::predictands, series_predictands("3.\n"), "How many time series",
                  1, " Number of series:                   3"},
        // The common interval years are read free form.
        TypedCase{"ClimateNewFirstYearWithAPoint", &Answers::predictands,
                  climate_predictands("0\n", "1\n", "1\n", "y\n1895.\n2004\n"), "New first year:", 1,
                  " Common first year                1895"},
        TypedCase{"MethodMenu", &Answers::method, "12\n2\n", "Orthogonal Spatial Regression  (2)", 2,
                  " Orthogonal Spatial Regression:      2", {longer("12", "1 character")}},
        TypedCase{"CriterionMenu", &Answers::criterion, "12\n2\n.05\n", "Minimum aic criterion       (4)", 2,
                  " Regression: Probability             2", {longer("12", "1 character")}}),
    [](const ::testing::TestParamInfo<TypedCase>& i) { return std::string(i.param.name); });

// The casewise reader converts the beginning year from its answer itself: "19400" is asked again
// as any typed year is, and the run goes on from 1940, which its log holds and its replay reads.
TEST(TypedNumbers, TheCasewiseBeginningYearReachingPastItsFourCharactersIsAskedAgain) {
  Sandbox box;
  std::string cases;
  for (int k = 0; k < 12; ++k) cases += right_justified(100 + k, 6) + right_justified(300 - 7 * k, 6) + "\n";
  box.put("cases.txt", cases);
  // Up to the casewise data set's questions, then its answers, the common period, and "/" at the
  // prewhitening question that follows.
  const RunResult r = box.run("\nN\nn\nn\nCasewise year\ncases.txt\n5\n\n1\n2\n12\n19400\n1940\n(2F6.0)\n\n/\n");
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(count_of(r.console, "Enter beginning year"), 2u) << r.console;
  EXPECT_EQ(reason_lines(r.console),
            std::vector<std::string>{
                "    *** 19400 is longer than the 4 characters this question reads: enter another value ***"});
  EXPECT_NE(r.console.find("Common period is 1940-1951"), std::string::npos) << r.console;
  const std::string log = box.read("lunvoOSX_log.txt");
  EXPECT_EQ(count_of(log, " First year:"), 1u) << log;
  EXPECT_NE(log.find(" Number of cases:                   12\n First year:                      1940\n"),
            std::string::npos)
      << log;

  // The replay reads the same data set (and ends where the log does, at the question the stop
  // answer left unlogged).
  const std::string listing = box.listing_after_title();
  const RunResult again = box.replay();
  EXPECT_NE(again.console.find("Common period is 1940-1951"), std::string::npos) << again.console;
  EXPECT_EQ(reason_lines(again.console), std::vector<std::string>{}) << again.console;
  EXPECT_EQ(box.listing_after_title(), listing);
}

}  // namespace
}  // namespace lunvo::testing
