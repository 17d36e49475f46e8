// Lagged and led variables: the mask dialogue (typed and replayed), its log and listing lines,
// the new variables with their years, names and coordinates, and the stops.
#include "stats/lagit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "common/text.h"
#include "support/scripted_io.h"

namespace lunvo {
namespace {

using testing::ScriptedIo;
using testing::stop_of;

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A data set of `vars` series over `years` years from 1900. Year row i of series j holds
// 1000 j + i, so every moved value tells where it came from. Series j is named "SER<j>" in its
// first 8 characters, "site <j>" after them, and lies at (-j, 40 + j).
struct Lab {
  explicit Lab(int vars, int years = 15, int cols = 20)
      : ds(kRows, cols), source(kRows, cols), masks(static_cast<std::size_t>(cols), std::string(LAG_MASK_LENGTH, ' ')) {
    ds.type = kTreeIndices;
    ds.first_year = 1900;
    ds.years = years;
    ds.vars = vars;
    for (int j = 1; j <= vars; ++j) {
      for (int i = 1; i <= years; ++i) {
        source(i, j) = static_cast<float>(1000 * j + i);
        ds.data(i, j) = source(i, j);
      }
      const std::size_t at = static_cast<std::size_t>(j - 1);
      std::string name = "SER" + std::to_string(j);
      name.resize(8, ' ');
      name += "site " + std::to_string(j);
      name.resize(NAME_LENGTH, ' ');
      ds.names[at] = name;
      ds.coords[at] = Coord{static_cast<float>(-j), static_cast<float>(40 + j)};
    }
  }
  static constexpr int kRows = 20;
  DataSet ds;
  Matrix source;
  std::vector<std::string> masks;
};

// Runs lagit on the data set; returns the stop, if any.
std::optional<RunEnd> lag(ScriptedIo& s, Lab& lab) {
  return stop_of([&] { lagit(s.io, lab.source.view(), lab.ds, lab.masks); });
}

// Expected new variable: its series and offset.
struct Made {
  int series;
  int offset;
  const char* label;
};

// Checks the lagged data set against the variables expected, in order, for the window
// lags..leads of an input data set of `years` years from 1900.
void expect_made(const Lab& lab, int years, int lags, int leads, const std::vector<Made>& made) {
  const DataSet& ds = lab.ds;
  ASSERT_EQ(ds.vars, static_cast<int>(made.size()));
  // The masks left behind tell each new variable's series, in the same order.
  std::vector<int> sources;
  for (const Made& m : made) sources.push_back(m.series);
  EXPECT_EQ(lag_sources(lab.masks, static_cast<int>(lab.masks.size())), sources);
  EXPECT_EQ(ds.first_year, 1900 + lags);
  EXPECT_EQ(ds.years, years - lags - leads);
  for (int k = 1; k <= ds.vars; ++k) {
    const Made& m = made[static_cast<std::size_t>(k - 1)];
    SCOPED_TRACE("new variable " + std::to_string(k));
    const std::size_t at = static_cast<std::size_t>(k - 1);
    EXPECT_EQ(ds.names[at], padded(std::string(m.label) + "site " + std::to_string(m.series), NAME_LENGTH));
    EXPECT_EQ(ds.coords[at].lon, static_cast<float>(-m.series));
    EXPECT_EQ(ds.coords[at].lat, static_cast<float>(40 + m.series));
    for (int r = 1; r <= ds.years; ++r) {
      // Row r stands for the year 1900 + lags + r - 1; the value is that of the year + offset.
      EXPECT_EQ(ds.data(r, k), static_cast<float>(1000 * m.series + lags + r + m.offset)) << "row " << r;
    }
  }
}

// Runs the given log as a replay on a fresh copy of the data set and checks that it makes the
// same data set and masks as the interactive run did.
void expect_replay_same(const Lab& typed, int vars, int years, const std::string& log) {
  Lab lab(vars, years);
  ScriptedIo s;
  s.replay(log);
  ASSERT_FALSE(lag(s, lab).has_value());
  EXPECT_EQ(lab.ds.vars, typed.ds.vars);
  EXPECT_EQ(lab.ds.years, typed.ds.years);
  EXPECT_EQ(lab.ds.first_year, typed.ds.first_year);
  for (int k = 1; k <= typed.ds.vars; ++k) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    EXPECT_EQ(lab.ds.names[at], typed.ds.names[at]);
    EXPECT_EQ(lab.ds.coords[at].lon, typed.ds.coords[at].lon);
    EXPECT_EQ(lab.ds.coords[at].lat, typed.ds.coords[at].lat);
    for (int r = 1; r <= typed.ds.years; ++r) EXPECT_EQ(lab.ds.data(r, k), typed.ds.data(r, k));
  }
  for (int i = 0; i < vars; ++i) EXPECT_EQ(lab.masks[static_cast<std::size_t>(i)], typed.masks[static_cast<std::size_t>(i)]);
}

const std::string kLogHeading = sp(10) + "Lag Mask:\n" + sp(10) + "54321012345\n" + sp(10) + "-----0+++++\n";
const std::string kListingHeading =
    "\n" + sp(9) + "Lag mask applied to data:" + sp(10) + "54321012345\n" + sp(39) + "Var  -----0+++++\n";

// Two series, the first at t-5, t-4 and t 0, the second at t 0, t+4 and t+5: the window runs
// from t-5 to t+5 and the variables come series by series in offset order.
TEST(Lagit, OneMaskPerSeriesSpanningTheWholeWindow) {
  Lab lab(2);
  ScriptedIo s("n\n11000100000\n00000100011\n");
  ASSERT_FALSE(lag(s, lab).has_value());

  expect_made(lab, 15, 5, 5,
              {{1, -5, "lag t-5 "}, {1, -4, "lag t-4 "}, {1, 0, "lag t 0 "},
               {2, 0, "lag t 0 "}, {2, 4, "lag t+4 "}, {2, 5, "lag t+5 "}});
  EXPECT_EQ(s.console(), " Same lag mask for each series? Y/N" + sp(9) + "==> " +
                             "\n Enter the lag mask (h for help, / to exit):\n" + sp(10) + "54321012345\n" +
                             sp(10) + "-----0+++++\n" + " Var   1 > Var   2 >");
  EXPECT_EQ(s.log(), " Same lag mask" + sp(23) + "n\n" + kLogHeading +
                         " Var   1  11000100000\n"
                         " Var   2  00000100011\n");
  EXPECT_EQ(s.listing(), kListingHeading + sp(39) + "  1  11000100000\n" + sp(39) + "  2  00000100011\n");
  expect_replay_same(lab, 2, 15, s.log());
}

// One mask for every series (t-2 to t+1): the first year rises by 2, the years fall by 3, the
// mask is listed once as "All" and copied into every series' row.
TEST(Lagit, OneMaskForAllSeries) {
  Lab lab(3);
  ScriptedIo s("y\n00011110000\n");
  ASSERT_FALSE(lag(s, lab).has_value());

  std::vector<Made> made;
  for (int j = 1; j <= 3; ++j) {
    made.insert(made.end(), {{j, -2, "lag t-2 "}, {j, -1, "lag t-1 "}, {j, 0, "lag t 0 "}, {j, 1, "lag t+1 "}});
  }
  expect_made(lab, 15, 2, 1, made);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lab.masks[static_cast<std::size_t>(i)], "00011110000");
  EXPECT_NE(s.console().find("Y/N" + sp(9) + "==> \n"), std::string::npos);
  EXPECT_NE(s.console().find(" Var   1 >"), std::string::npos);
  EXPECT_EQ(s.console().find(" Var   2 >"), std::string::npos);
  EXPECT_EQ(s.log(), " Same lag mask" + sp(23) + "y\n" + kLogHeading + " Var All  00011110000\n");
  EXPECT_EQ(s.listing(), kListingHeading + sp(39) + "All  00011110000\n");
  expect_replay_same(lab, 3, 15, s.log());
}

// One series: nothing is asked about one mask for all, yet the log says "Y" and "Var All", and
// its replay reads one mask line. Blanks typed become "0", and the gaps of a mask (t-5, t-3,
// t 0) make one variable per marked position; the window runs from t-5 to t 0.
TEST(Lagit, OneSeriesWithGapsInItsMask) {
  Lab lab(1);
  ScriptedIo s("1 1  1\n");
  ASSERT_FALSE(lag(s, lab).has_value());

  expect_made(lab, 15, 5, 0, {{1, -5, "lag t-5 "}, {1, -3, "lag t-3 "}, {1, 0, "lag t 0 "}});
  EXPECT_EQ(lab.masks[0], "10100100000");
  EXPECT_EQ(s.console().find("Same lag mask"), std::string::npos);
  EXPECT_EQ(s.log(), " Same lag mask" + sp(23) + "Y\n" + kLogHeading + " Var All  10100100000\n");
  EXPECT_EQ(s.listing(), kListingHeading + sp(39) + "  1  10100100000\n");
  expect_replay_same(lab, 1, 15, s.log());
}

// A mask of all "0" drops its series, but the lead of another series still shortens the years
// of all. With the first series dropped, the second one's variables take the places of the
// first three series: the third series must still get its own name and coordinates.
TEST(Lagit, AllZeroMaskDropsItsSeries) {
  Lab lab(3);
  ScriptedIo s("N\n0\n01000100010\n00000100000\n");
  ASSERT_FALSE(lag(s, lab).has_value());

  EXPECT_EQ(lab.masks[0], "00000000000");
  expect_made(lab, 15, 4, 4,
              {{2, -4, "lag t-4 "}, {2, 0, "lag t 0 "}, {2, 4, "lag t+4 "}, {3, 0, "lag t 0 "}});
  // Rows past the new years are left as they were.
  EXPECT_EQ(lab.ds.data(8, 3), 3008.0f);
  expect_replay_same(lab, 3, 15, s.log());
}

// A replayed mask is taken as read: a short line leaves blanks (unused), "/" and "h" are marks.
// The heading lines are echoed to the console from the log, the mask lines in their own form.
TEST(Lagit, ReplayTakesMasksAsRead) {
  Lab lab(2);
  const std::string log = " Same lag mask" + sp(23) + "N\n" + kLogHeading +
                          " Var   1  0000/\n"
                          " Var   2  00000h\n";
  ScriptedIo s;
  s.replay(log);
  ASSERT_FALSE(lag(s, lab).has_value());

  EXPECT_EQ(lab.masks[0], "0000/      ");
  EXPECT_EQ(lab.masks[1], "00000h     ");
  expect_made(lab, 15, 1, 0, {{1, -1, "lag t-1 "}, {2, 0, "lag t 0 "}});
  EXPECT_EQ(s.console(), "\n" + sp(10) + "Lag Mask:\n" + sp(10) + "54321012345\n" + sp(10) + "-----0+++++\n" +
                              " Var   1  0000/\n"
                              " Var   2  00000h\n");
}

// "h" or "H" alone at a mask prompt shows what the positions mean, then the scale and the
// same prompt again; nothing of it is logged. An "h" among other positions is a mark, as in a
// replay.
TEST(Lagit, HelpAnswerExplainsThePositionsAndAsksAgain) {
  Lab lab(2);
  ScriptedIo s("n\nh\nH   \n00000100000\nh0000100000\n");
  ASSERT_FALSE(lag(s, lab).has_value());

  const std::string help =
      "\n"
      "    Each of the 11 positions stands for one year of the series, in the\n"
      "    order of the scale: the lags t-5 to t-1, the year itself (t 0), then\n"
      "    the leads t+1 to t+5. A 0 or a blank leaves a position unused; any\n"
      "    other mark uses it, and each used position becomes a variable of its\n"
      "    own. For example 00001100000 uses t-1 and t 0. A / ends the run.\n"
      "\n" +
      sp(10) + "54321012345\n" + sp(10) + "-----0+++++\n";
  EXPECT_TRUE(s.console().ends_with("-----0+++++\n Var   1 >" + help + " Var   1 >" + help +
                                    " Var   1 > Var   2 >"))
      << s.console();
  EXPECT_EQ(s.log(), " Same lag mask" + sp(23) + "n\n" + kLogHeading +
                         " Var   1  00000100000\n"
                         " Var   2  h0000100000\n");
  expect_made(lab, 15, 5, 0, {{1, 0, "lag t 0 "}, {2, -5, "lag t-5 "}, {2, 0, "lag t 0 "}});
  expect_replay_same(lab, 2, 15, s.log());
}

// A log that ends inside the mask block ends the replay with the input-error report.
TEST(Lagit, ReplayOfACutLogIsAnInputError) {
  Lab lab(2);
  ScriptedIo s;
  s.replay(" Same lag mask" + sp(23) + "N\n" + kLogHeading + " Var   1  00000100000\n");
  const std::optional<RunEnd> end = lag(s, lab);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, kStatusInputError);
  EXPECT_NE(end->message.find("Attempt to read past end of file"), std::string::npos);
}

// "/" at the one-mask-for-all question is an ordinary answer (one mask per series); "/" in any
// position of a typed mask ends the run at once, without a message.
TEST(Lagit, StopAnswerOnlyInsideATypedMask) {
  Lab lab(2);
  ScriptedIo s("/\n00000100000\n00000/\n");
  const std::optional<RunEnd> end = lag(s, lab);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, kStatusDone);
  EXPECT_EQ(end->message, "");
  EXPECT_EQ(s.log(), " Same lag mask" + sp(23) + "/\n" + kLogHeading + " Var   1  00000100000\n");
  EXPECT_EQ(lab.ds.vars, 2);
}

// Too many new variables: the counts stand in three-digit fields (so 1000 or more shows as
// asterisks), and nothing is stored.
TEST(Lagit, TooManyVariablesStopsBeforeAnythingIsStored) {
  struct Case {
    int vars;
    int cols;
    const char* mask;
    const char* message;
  };
  for (const Case& c : {Case{2, 5, "01100100000", "*** Too many variables (  6) Only   5 allowed ***"},
                        Case{121, MAX_PREDICTORS, "11111111111", "*** Too many variables (***) Only *** allowed ***"}}) {
    SCOPED_TRACE(c.message);
    Lab lab(c.vars, 11, c.cols);
    ScriptedIo s(std::string("y\n") + c.mask + "\n");
    const std::optional<RunEnd> end = lag(s, lab);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, kStatusFailed);
    EXPECT_EQ(end->message, "");
    EXPECT_TRUE(s.console().ends_with("\n" + sp(4) + c.message + "\n\n")) << s.console();
    EXPECT_EQ(lab.ds.vars, c.vars);
    EXPECT_EQ(lab.ds.years, 11);
    EXPECT_EQ(lab.ds.names[0], padded("SER1    site 1", NAME_LENGTH));
    EXPECT_EQ(lab.ds.data(1, 1), 1001.0f);
  }
}

// Masks that leave no years or no variables end the run right after the masks are listed,
// with a "***" message on the console and in the listing, before any data is moved.
TEST(Lagit, MasksThatLeaveNothingStopTheRun) {
  struct Case {
    int years;
    const char* answers;
    const char* last_mask;  // the last mask line of the listing
    const char* message;
  };
  for (const Case& c : {Case{5, "N\n00010000000\n00000100100\n", "  2  00000100100",
                             "*** The lag masks leave no years:    5 years, lags up to 2, leads up to 3 ***"},
                        Case{15, "Y\n0\n", "All  00000000000",
                             "*** The lag masks mark no position: no variables are left ***"}}) {
    SCOPED_TRACE(c.message);
    Lab lab(2, c.years);
    ScriptedIo s(c.answers);
    const std::optional<RunEnd> end = lag(s, lab);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, kStatusFailed);
    EXPECT_TRUE(s.console().ends_with(">\n" + sp(4) + c.message + "\n\n")) << s.console();
    // The masks are listed first.
    EXPECT_TRUE(s.listing().ends_with(sp(39) + c.last_mask + "\n\n" + sp(9) + c.message + "\n\n"))
        << s.listing();
    EXPECT_EQ(lab.ds.vars, 2);
    EXPECT_EQ(lab.ds.years, c.years);
    EXPECT_EQ(lab.ds.first_year, 1900);
    EXPECT_EQ(lab.ds.data(1, 1), 1001.0f);
  }
}

}  // namespace
}  // namespace lunvo
