// Whole runs through the preparation of both data sets and the common and calibration periods.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/sandbox.h"
#include "support/tree_files.h"

namespace lunvo::testing {
namespace {

// Predictors: three index series over 1900-1980. Predictands: two over 1901-1970.
void put_data(const Sandbox& box) {
  box.put("x.crn", index_series("PREA01", 1900, index_values(1, 81)) + index_series("PREB01", 1900, index_values(2, 81)) +
                       index_series("PREC01", 1900, index_values(3, 81)));
  box.put("y.crn", index_series("PRDA01", 1901, index_values(4, 70)) + index_series("PRDB01", 1901, index_values(5, 70)));
}

const std::string kStart = "\nN\nn\nn\nRun\n";                   // no saving, no southern rings
const std::string kStartSaving = "\nN\ny\nn\nRun\n";             // intermediate files saved
const std::string kPredictors = "x.crn\n2\n\n\n";                // indices, no coordinates, period okay
const std::string kPredictands = "y.crn\n2\n\n\n";
// Point-by-point regression and its options (every predictor, all components, the t-statistic
// with a blank cut-off, which passes every step, short output), a Return for each pause after a
// model and one for the verification output length (short).
const std::string kRegression = "1\n1.0\n2\n4\n1\n\nS\n\n\n\n\n";

std::vector<std::string> log_lines(const Sandbox& box) { return split_records(box.read("lunvoOSX_log.txt")); }

TEST(Preparation, EstimationPeriodDialogueLogsOnlyTheAcceptedPeriod) {
  Sandbox box;
  put_data(box);
  // 1890 lies before the data; 1950-1950 is no period; "B" at the first year asks the
  // prewhitening question again; "B" at the last year asks the first year again.
  const RunResult r = box.run(kStart + kPredictors + "y\n1890\n1950\n1950\nB\nY\n1900\nb\n1900\n1980\n\n" + kPredictands +
                              "x\n\n1850\n2000\n" + kRegression);
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.console.ends_with(" Finished with non-prewhitened lunvoOSX reconstructions\n")) << r.console;
  const std::vector<std::string> log = log_lines(box);
  const std::vector<std::string> expected = {
      " Prewhiten predictors:               Y",
      " First year for ar modeling:      1900",
      " Last year for ar modeling:       1980",
      " Lead or lag predictors              n",
  };
  const auto at = std::find(log.begin(), log.end(), expected[0]);
  ASSERT_NE(at, log.end()) << box.read("lunvoOSX_log.txt");
  EXPECT_EQ(std::vector<std::string>(at, at + 4), expected);
  EXPECT_EQ(std::count(log.begin(), log.end(), expected[0]), 1);
  EXPECT_NE(std::find(log.begin(), log.end(), " Prewhiten predictands:              x"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), " Calibration first year:          1901"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), " Calibration last year:           1970"), log.end());

  // The heading comes with every first-year prompt, not with the last-year prompt.
  const std::string heading = " Enter the time period used for estimating the autoregression:\n    First year";
  EXPECT_EQ(count_of(r.console, heading), 5u);

  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find("\n         Autoregressive modeling of predictors:\n\n"
                         "         Time period used to estimate autoregression: 1900 - 1980\n\n"),
            std::string::npos);
  EXPECT_NE(listing.find("\n\n\n         Predictor-Predictand common period: 1901 - 1970     70 years\n"), std::string::npos);
  EXPECT_NE(listing.find("\n         For the calibration period:\n"
                         "              First year:                   1901\n"
                         "              Last year:                    1970\n"
                         "              Total years:                    70\n"),
            std::string::npos);

  // Its log replays the run to the same listing.
  const RunResult again = box.replay();
  EXPECT_EQ(again.status, 0) << again.console;
  EXPECT_EQ(box.listing_after_title(), listing.substr(listing.find("Title:")));
  EXPECT_NE(again.console.find("\n Calibration period: 1901-1970     70 years\n"), std::string::npos);
}

TEST(Preparation, IntermediateFilesOfThePreparedData) {
  Sandbox box;
  put_data(box);
  // Prewhitened over 1910-1970; lags t-2 to t+1 for every series.
  const RunResult r = box.run(kStartSaving + kPredictors + "y\n1910\n1970\ny\ny\n00011110000\n" + kPredictands +
                              "\n\n1901\n1970\n");
  EXPECT_EQ(r.status, 1) << r.console;
  const std::vector<std::string> wht = split_records(box.read("lunvoOSX_ind_tr_indices_wht.txt"));
  ASSERT_EQ(wht.size(), 83u);
  EXPECT_EQ(wht[0], " Prewhitened predictor variables -- ar model period: 1910 - 1970");
  EXPECT_EQ(wht[1], " year       1       2       3");
  EXPECT_EQ(wht[2].substr(0, 5), " 1900");
  EXPECT_EQ(wht[82].substr(0, 5), " 1980");
  EXPECT_EQ(wht[2].size(), 29u);

  const std::vector<std::string> lag = split_records(box.read("lunvoOSX_ind_tr_indices_lag.txt"));
  ASSERT_EQ(lag.size(), 79u);  // 81 years less 2 lags and 1 lead, and the header
  EXPECT_EQ(lag[0], " year       1       2       3       4       5       6       7       8       9      10      11      12");
  EXPECT_EQ(lag[1].substr(0, 5), " 1902");
  EXPECT_EQ(lag[78].substr(0, 5), " 1979");
  // Variable 3 (series 1 at t 0) in 1902 is variable 1 (series 1 at t-2) in 1904.
  EXPECT_EQ(lag[1].substr(5 + 2 * 8, 8), lag[3].substr(5, 8));

  EXPECT_NE(r.console.find("\n Total number of new variables created:    12\n"
                           " First year: 1902     Last year: 1979     N years:    78\n"),
            std::string::npos);
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find("\n         Total number of new variables created:    12\n"
                         "         First year: 1902     Last year: 1979     N years:    78\n"),
            std::string::npos);
}

TEST(Preparation, SouthernHemisphereRingsShiftThePredictorYears) {
  struct Case {
    const char* options;  // southern-hemisphere answer and set
    const char* common;
  };
  // Predictors 1900-1959 stand for 1901-1960 (set 1) or 1899-1958 (set 2).
  for (const Case& c : {Case{"n\n", "1901 - 1959     59 years"}, Case{"y\n1\n", "1901 - 1960     60 years"},
                        Case{"y\n2\n", "1901 - 1958     58 years"}}) {
    SCOPED_TRACE(c.options);
    Sandbox box;
    box.put("x.crn", index_series("PREA01", 1900, index_values(1, 60)));
    box.put("y.crn", index_series("PRDA01", 1901, index_values(4, 70)));
    const RunResult r = box.run(std::string("\nN\nn\n") + c.options + "Run\n" + kPredictors + "\n\n" + kPredictands +
                                "\n\n\n\n");
    EXPECT_NE(r.console.find(std::string("\n Predictors-Predictand common period: ") + c.common + "\n"),
              std::string::npos)
        << r.console;
  }
}

TEST(Periods, CalibrationYearsAreClampedAndAPairOutOfOrderIsAskedAgain) {
  Sandbox box;
  put_data(box);
  const RunResult r = box.run(kStart + kPredictors + "\n\n" + kPredictands + "\n\n1950\n1940\n1950\n1951\nB\n\n2000\n");
  EXPECT_EQ(r.status, 1) << r.console;
  const std::string first_prompt = "\n Enter the calibration period:\n    First year                              ==> ";
  EXPECT_EQ(count_of(r.console, first_prompt), 4u);  // 1950-1940 is out of order, 1950-1951 too short, "B" goes back
  EXPECT_NE(r.console.find("The calibration period must hold at least 3 years"), std::string::npos);
  const std::vector<std::string> log = log_lines(box);
  EXPECT_EQ(log[log.size() - 2], " Calibration first year:          1901");
  EXPECT_EQ(log[log.size() - 1], " Calibration last year:           1970");
}

// Replayed calibration years are clamped into the common period; a pair out of order or of
// fewer than three years stops the run.
TEST(Periods, ReplayedCalibrationYearsAreClampedOrStopTheRun) {
  struct Case {
    const char* first;
    const char* last;
    const char* shown;  // console text the replay shows
    const char* console_end;
    int status;
  };
  Sandbox box;
  put_data(box);
  box.run(kStart + kPredictors + "\n\n" + kPredictands + "\n\n1901\n1970\n" + kRegression);
  const std::vector<std::string> typed = log_lines(box);
  const auto at = std::find(typed.begin(), typed.end(), " Calibration first year:          1901");
  ASSERT_NE(at, typed.end()) << box.read("lunvoOSX_log.txt");
  const std::size_t row = static_cast<std::size_t>(at - typed.begin());
  for (const Case& c : {Case{"1950", "1940", "", "error reading calibratin period\n", 1},
                        Case{"1950", "1951", "", "error reading calibratin period\n", 1},
                        Case{"1850", "2000", "\n Calibration period: 1901-1970     70 years\n",
                             "\n Finished with non-prewhitened lunvoOSX reconstructions\n", 0}}) {
    SCOPED_TRACE(std::string(c.first) + "-" + c.last);
    std::vector<std::string> log = typed;
    log[row] = std::string(" Calibration first year:          ") + c.first;
    log[row + 1] = std::string(" Calibration last year:           ") + c.last;
    const RunResult r = box.replay(joined_lines(log));
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.console.find(c.shown), std::string::npos) << r.console;
    EXPECT_TRUE(r.console.ends_with(c.console_end)) << r.console;
  }
}

// Replayed estimation-period years meet the same range test as typed ones: a period reaching
// outside the data set's years ends the run with a message before any fit.
TEST(Preparation, ReplayedEstimationYearsOutsideTheDataStopTheRun) {
  struct Case {
    const char* first;
    const char* last;
    const char* message;
  };
  Sandbox box;
  put_data(box);
  box.run(kStart + kPredictors + "y\n1900\n1980\n\n" + kPredictands + "\n\n1901\n1970\n");
  const std::vector<std::string> typed = log_lines(box);
  const auto at = std::find(typed.begin(), typed.end(), " First year for ar modeling:      1900");
  ASSERT_NE(at, typed.end()) << box.read("lunvoOSX_log.txt");
  const std::size_t row = static_cast<std::size_t>(at - typed.begin());
  for (const Case& c : {Case{"1890", "1980", "*** AR estimation period 1890 - 1980 is not within the data years 1900 - 1980"},
                        Case{"1900", "1981", "*** AR estimation period 1900 - 1981 is not within the data years 1900 - 1980"},
                        Case{"1950", "1940", "*** AR estimation period 1950 - 1940 is not within the data years 1900 - 1980"}}) {
    SCOPED_TRACE(std::string(c.first) + "-" + c.last);
    std::vector<std::string> log = typed;
    log[row] = std::string(" First year for ar modeling:      ") + c.first;
    log[row + 1] = std::string(" Last year for ar modeling:       ") + c.last;
    const RunResult r = box.replay(joined_lines(log));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.console.ends_with(std::string("\n ") + c.message + "\n")) << r.console;
    const std::string listing = box.read("lunvoOSX_out.txt");
    EXPECT_NE(listing.find(std::string("\n         ") + c.message + "\n"), std::string::npos);
    EXPECT_EQ(listing.find("Series   Order"), std::string::npos);
  }
}

}  // namespace
}  // namespace lunvo::testing

namespace lunvo::testing {
namespace {

// The shipped example's real chronologies, eight as predictors and three others as predictands,
// both prewhitened: the log of the run replays it to the same listing. The predictands are kept
// to 1820-2008, leaving their 200 rows room for the backcasts of their AR models.
TEST(Preparation, RealChronologiesPrewhitenedReplayToTheSameListing) {
  Sandbox box;
  put_example_chronologies(box);
  const RunResult r = box.run(kStart + kPredictors + "y\n1700\n2000\n\ny.crn\n2\n\nn\n1820\n2008\ny\n1850\n2000\n\n1900\n2004\n" +
                              kRegression);
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("\n Predictors-Predictand common period: 1820 - 2004    185 years\n"), std::string::npos)
      << r.console;
  const std::string listing = box.read("lunvoOSX_out.txt");
  // One AR table row per predictor, then per predictand.
  EXPECT_NE(listing.find("Autoregressive modeling of predictands:"), std::string::npos);
  EXPECT_NE(listing.find("              Total years:                   105\n"), std::string::npos);

  const RunResult again = box.replay();
  EXPECT_EQ(again.status, 0) << again.console;
  EXPECT_EQ(box.listing_after_title(), listing.substr(listing.find("Title:")));
}

}  // namespace
}  // namespace lunvo::testing

namespace lunvo::testing {
namespace {

TEST(Periods, AVariableWithoutCalibrationVarianceIsNamedInTheListing) {
  Sandbox box;
  box.put("x.crn", index_series("PREA01", 1900, index_values(1, 81)) +
                       index_series("FLAT01", 1900, std::vector<int>(81, 1000)));
  box.put("y.crn", index_series("PRDA01", 1901, index_values(4, 70)));
  const RunResult r = box.run(kStart + kPredictors + "\n\n" + kPredictands + "\n\n1901\n1970\n");
  EXPECT_EQ(r.status, 1) << r.console;
  const std::string listing = box.read("lunvoOSX_out.txt");
  EXPECT_NE(listing.find("\n         *** No variance over the calibration period: predictor     2  FLAT01"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("predictor     1  PREA01"), std::string::npos);
}

}  // namespace
}  // namespace lunvo::testing
