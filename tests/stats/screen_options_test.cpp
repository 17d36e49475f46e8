// The regression options dialogue: answers, re-asking, back answers, grouped log lines, the
// listing lines of the options and the replay of its log.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "stats/screen.h"
#include "support/scripted_io.h"

namespace lunvo {
namespace {

using testing::count_of;
using testing::ScriptedIo;
using testing::stop_of;

constexpr int kPredictors = 5;
const std::string kLevelPrompt = "    Enter the significance level            ==> ";
const std::string kTailsPrompt = "    1-tailed or 2-tailed hypothesis test    ==> ";

struct DialogueCase {
  const char* name;
  const char* answers;
  float level;
  int tails;
  char sign;  // checked for one tail only
  int cutoff;
  int first_m;
  float percent;
  char criterion;
  float t_cutoff;
  float p_cutoff;
  char output;
  std::vector<std::string> log;
  std::size_t level_prompts;
  std::size_t tails_prompts;
  std::vector<std::string> listing;  // lines the listing must hold
};

const std::vector<DialogueCase>& dialogue_cases() {
  static const std::vector<DialogueCase> cases = {
      {"ImpliedDecimalsAndMaximumAdjustedRsq", "5\n2\n4\n3\nS\n", 0.005f, 2, ' ', 4, 0, 0.0f, '3', 2.0f, 0.05f, 'S',
       {" Screening Alpha Level:          0.005", " 1 or 2 tailed test:                 2",
        " Eigenvalue cutoff option:           4", " Regression: Max Adj RSQ             3",
        " Regression output length:           S"},
       1, 1,
       {"         Probability level for screening correlations:    0.0050",
        "         Number of tails for testing correlations:         2",
        "         Eigenvector selection criterion:                  All Eigenvectors",
        "         Regression model selection criterion:             maximum adjusted RSQ"}},
      // A blank level and 0 are asked again, and "12", which reaches past the one digit the
      // tails question reads; a blank t cut-off is 0.
      {"FirstMWithTStatistic", "\n0\n1.0\n12\n1\n-\n0\n3\n1\n\nl\n", 1.0f, 1, '-', 0, 3, 0.0f, '1', 0.0f, 0.05f, 'l',
       {" Screening Alpha Level:          1.000", " 1 or 2 tailed test:                 1",
        " Sign of correlation:                -", " Eigenvalue cutoff option:           0",
        " First m eigenvectors selected:      3", " Regression: t-statistic             1",
        " t-statistic cutoff:               0.0", " Regression output length:           l"},
       3, 2,
       {"         Probability level for screening correlations:    1.0000",
        "         Sign of selected tail:                            -",
        "         Eigenvector selection criterion:                  First   3",
        "         Regression model selection criterion:             t-statistic",
        "         Minimum t-value for accepting predictors:           0."}},
      // " 2" puts its digit past the one the tails question reads and is asked again; a percent
      // of 101 too; a blank output is short.
      {"CumulativePercentWithProbability", "1\n 2\n2\n2\n101\n100\n2\n5\n\n", 0.001f, 2, ' ', 2, 0, 100.0f, '2',
       2.0f, 0.005f, 'S',
       {" Screening Alpha Level:          0.001", " 1 or 2 tailed test:                 2",
        " Eigenvalue cutoff option:           2", " Cumulative percent:              100.",
        " Regression: Probability             2", " Probability level cutoff:       0.005",
        " Regression output length:           S"},
       1, 2,
       {"         Eigenvector selection criterion:                  Cum Percent -- 100.",
        "         Regression model selection criterion:             probability",
        "         Probability level for accepting                   predictors: .005"}},
      // "*" is no sign; "B" at the sign goes back to the tails, "b" there back to the level.
      // Only the final answers are logged.
      {"BackAnswersLogOnlyTheFinalAnswers", "0.5\n1\n*\nB\nb\n0.1\n1\n+\n1\n4\nL\n", 0.1f, 1, '+', 1, 0, 0.0f, '4',
       2.0f, 0.05f, 'L',
       {" Screening Alpha Level:          0.100", " 1 or 2 tailed test:                 1",
        " Sign of correlation:                +", " Eigenvalue cutoff option:           1",
        " Regression: Minimum AIC             4", " Regression output length:           L"},
       2, 3,
       {"         Eigenvector selection criterion:                  Eigenvalue-1",
        "         Regression model selection criterion:             minimum AIC"}},
      // Typed numbers are taken as their log lines give them back: the percent and the
      // t-statistic rounded to the field's decimals.
      {"DecimalsTakenAsLogged", "0.05\n2\n2\n85.4\n1\n2.26\nS\n", 0.05f, 2, ' ', 2, 0, 85.0f, '1', 2.3f, 0.05f, 'S',
       {" Screening Alpha Level:          0.050", " 1 or 2 tailed test:                 2",
        " Eigenvalue cutoff option:           2", " Cumulative percent:               85.",
        " Regression: t-statistic             1", " t-statistic cutoff:               2.3",
        " Regression output length:           S"},
       1, 1, {"         Eigenvector selection criterion:                  Cum Percent --  85."}},
      // A level logged as 0.000 is asked again ("4e-4", and "1e-3", which the field's implied
      // decimals make 1e-6); 99.99 is logged as 100; t-statistics of 1000 and -100 do not fit
      // their field and are asked again.
      {"ValuesTheLogCannotHoldAskedAgain", "4e-4\n1e-3\n1.e-3\n1\n+\n2\n99.99\n1\n1000\n-100\n-99.9\nL\n", 0.001f, 1,
       '+', 2, 0, 100.0f, '1', -99.9f, 0.05f, 'L',
       {" Screening Alpha Level:          0.001", " 1 or 2 tailed test:                 1",
        " Sign of correlation:                +", " Eigenvalue cutoff option:           2",
        " Cumulative percent:              100.", " Regression: t-statistic             1",
        " t-statistic cutoff:             -99.9", " Regression output length:           L"},
       3, 1, {"         Eigenvector selection criterion:                  Cum Percent -- 100."}},
      // A probability cut-off of 12.5 would be logged as asterisks.
      {"ProbabilityTheLogCannotHoldAskedAgain", "1.0\n2\n4\n2\n12.5\n.0504\nS\n", 1.0f, 2, ' ', 4, 0, 0.0f, '2', 2.0f,
       0.05f, 'S',
       {" Screening Alpha Level:          1.000", " 1 or 2 tailed test:                 2",
        " Eigenvalue cutoff option:           4", " Regression: Probability             2",
        " Probability level cutoff:       0.050", " Regression output length:           S"},
       1, 1, {"         Probability level for accepting                   predictors: .050"}},
      // m above the predictor count is asked again; "/" at the output length is not a stop.
      {"FirstMAboveThePredictorCount", "1.0\n2\n0\n6\n5\n3\n/\n", 1.0f, 2, ' ', 0, 5, 0.0f, '3', 2.0f, 0.05f, '/',
       {" Screening Alpha Level:          1.000", " 1 or 2 tailed test:                 2",
        " Eigenvalue cutoff option:           0", " First m eigenvectors selected:      5",
        " Regression: Max Adj RSQ             3", " Regression output length:           /"},
       1, 1, {"         Eigenvector selection criterion:                  First   5"}},
  };
  return cases;
}

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class ScreenDialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(ScreenDialogue, SettlesTheOptionsAndLogsThemInTheirColumns) {
  const DialogueCase& c = GetParam();
  ScriptedIo d(c.answers);
  ScreenOptions o;
  o.t_cutoff = 9.0f;  // left from an earlier call: reset before the criterion question
  o.p_cutoff = 9.0f;
  ask_screen_options(d.io, o, kPredictors);
  EXPECT_FLOAT_EQ(o.level, c.level);
  EXPECT_EQ(o.tails, c.tails);
  if (c.tails == 1) {
    EXPECT_EQ(o.sign, c.sign);
  }
  EXPECT_EQ(o.cutoff, c.cutoff);
  if (c.cutoff == 0) {
    EXPECT_EQ(o.first_m, c.first_m);
  }
  if (c.cutoff == 2) {
    EXPECT_FLOAT_EQ(o.percent, c.percent);
  }
  EXPECT_EQ(o.criterion, c.criterion);
  EXPECT_FLOAT_EQ(o.t_cutoff, c.t_cutoff);
  EXPECT_FLOAT_EQ(o.p_cutoff, c.p_cutoff);
  EXPECT_EQ(o.output, c.output);
  EXPECT_EQ(d.log_lines(), c.log);
  EXPECT_EQ(count_of(d.console(), kLevelPrompt), c.level_prompts);
  EXPECT_EQ(count_of(d.console(), kTailsPrompt), c.tails_prompts);
  const std::vector<std::string> listing = d.listing_lines();
  for (const std::string& line : c.listing) {
    EXPECT_NE(std::find(listing.begin(), listing.end(), line), listing.end()) << line << "\n" << d.listing();
  }
  EXPECT_EQ(listing.size() > 1 ? listing[1] : "", "         Criteria for screening predictors:");

  // The log replays to the same options and the same listing lines.
  const std::string log = d.log();
  ScriptedIo r("", testing::Opened::kListingOnly);
  r.replay(log);
  ScreenOptions again;
  ask_screen_options(r.io, again, kPredictors);
  EXPECT_EQ(r.console(), "");
  EXPECT_EQ(r.listing(), d.listing());
  EXPECT_EQ(again.criterion, o.criterion);
  EXPECT_EQ(again.output, o.output);
  // Every number as the typed run used it, to the bit.
  EXPECT_EQ(again.level, o.level);
  EXPECT_EQ(again.tails, o.tails);
  EXPECT_EQ(again.cutoff, o.cutoff);
  if (c.cutoff == 0) {
    EXPECT_EQ(again.first_m, o.first_m);
  }
  if (c.cutoff == 2) {
    EXPECT_EQ(again.percent, o.percent);
  }
  EXPECT_EQ(again.t_cutoff, o.t_cutoff);
  EXPECT_EQ(again.p_cutoff, o.p_cutoff);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenDialogue, ::testing::ValuesIn(dialogue_cases()),
                         [](const ::testing::TestParamInfo<DialogueCase>& i) { return std::string(i.param.name); });

TEST(ScreenDialogue, SlashStopsAtTheNumberQuestionsWithoutAMessage) {
  for (const char* answers : {"/\n", "1.0\n/\n", "1.0\n2\n/\n", "1.0\n2\n0\n/\n", "1.0\n2\n4\n/\n", "1.0\n2\n4\n1\n/\n"}) {
    SCOPED_TRACE(answers);
    ScriptedIo d(answers);
    ScreenOptions o;
    const std::optional<RunEnd> end = stop_of([&] { ask_screen_options(d.io, o, kPredictors); });
    ASSERT_TRUE(end) << "no stop";
    EXPECT_EQ(end->status, kStatusDone);
    EXPECT_EQ(end->message, "");
  }
}

TEST(ScreenDialogue, ReplayedValuesSkipTheRangeTests) {
  // A criterion outside the menu, a blank output length and a level of 0 are taken as they stand.
  ScriptedIo r("", testing::Opened::kListingOnly);
  r.replay(" Screening Alpha Level:          0.000\n"
           " 1 or 2 tailed test:                 1\n"
           " Sign of correlation:                x\n"
           " Eigenvalue cutoff option:           7\n"
           " Regression: nothing                 9\n"
           " Regression output length:            \n");
  ScreenOptions o;
  ask_screen_options(r.io, o, kPredictors);
  EXPECT_EQ(o.level, 0.0f);
  EXPECT_EQ(o.sign, 'x');
  EXPECT_EQ(o.cutoff, 7);
  EXPECT_EQ(o.criterion, '9');
  EXPECT_EQ(o.output, ' ');
  const std::string listing = r.listing();
  EXPECT_EQ(listing.find("Eigenvector selection criterion"), std::string::npos);
  EXPECT_EQ(listing.find("Regression model selection criterion"), std::string::npos);
}

}  // namespace
}  // namespace lunvo
