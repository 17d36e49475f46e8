// The pieces of a predictand's model worked by hand: the decreasing index sort, the
// autocorrelations, the eigenvalue table with its retention rules, and the step table with its
// four criteria.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "common/report.h"
#include "stats/acf.h"
#include "stats/indexx.h"
#include "stats/moment.h"
#include "stats/screen.h"
#include "support/float_match.h"

namespace lunvo {
namespace {

// What a piece of work reported, kept as text.
class Collected : public Sink {
 public:
  void con_write(std::string_view t) override { con += t; }
  void lst_write(std::string_view t) override { lst += t; }
  void wait_line(std::string_view) override { ++pauses; }
  void write_file(std::string_view, std::string_view) override {}
  std::string con;
  std::string lst;
  int pauses = 0;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return lines;
}

TEST(Indexx, SortsDownwardsWithTheHeapsTieOrder) {
  struct Case {
    std::vector<float> values;
    std::vector<int> index;
  };
  for (const Case& c : {Case{{3, 1, 2}, {1, 3, 2}}, Case{{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
                        Case{{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}}, Case{{1, 2, 2}, {2, 3, 1}},
                        Case{{2, 2, 2}, {2, 3, 1}}, Case{{7}, {1}}}) {
    std::vector<int> index(c.values.size());
    indexx(c.values, index);
    EXPECT_EQ(index, c.index);
  }
}

TEST(Indexx, ANotANumberEndsInSomePlaceAndTheRestStaysOrdered) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> values{0.2f, nan, 0.9f, 0.5f, nan, 0.1f, 0.7f};
  std::vector<int> index(values.size());
  indexx(values, index);
  std::vector<int> sorted = index;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all(values.size());
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(sorted, all);  // a permutation of 1..n
}

TEST(Acf, AutocorrelationsPartialsAndBandsOfAShortSeries) {
  // 1, 2, 3, 4: z = (-1.5, -0.5, 0.5, 1.5) / sqrt(1.25); r1 = 1.25 / 1.25 / 4, r2 = -1.5 / 1.25 / 4.
  std::vector<float> x{1, 2, 3, 4};
  std::vector<float> r(2), pacf(2), band(2);
  acf(x, 1, r, pacf, band);
  EXPECT_FLOAT_ABS(r[0], 0.25, 1e-6);
  EXPECT_FLOAT_ABS(r[1], -0.3, 1e-6);
  EXPECT_FLOAT_ABS(pacf[0], 0.25, 1e-6);
  EXPECT_FLOAT_ABS(pacf[1], (-0.3 - 0.0625) / (1 - 0.0625), 1e-6);
  EXPECT_FLOAT_ABS(band[0], 1.0, 1e-6);
  EXPECT_FLOAT_ABS(band[1], std::sqrt(1.125), 1e-6);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_ABS(x[static_cast<std::size_t>(i)], i + 1.0, 1e-6);
}

TEST(Acf, AConstantSeriesStaysAsItWasWithZeroAutocorrelations) {
  std::vector<float> x{0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
  std::vector<float> r(2, 9.0f), pacf(2, 9.0f), band(2);
  acf(x, 1, r, pacf, band);
  for (const float v : x) EXPECT_FLOAT_EXACT(v, 0.3f);
  EXPECT_EQ(r, std::vector<float>(2, 0.0f));
  EXPECT_EQ(pacf, std::vector<float>(2, 0.0f));
}

TEST(EigenvalueTable, RowsRescaleOverTheFirstWEigenvalues) {
  // q = 4 screened predictors over 3 calibration years: only 3 rows, mean of those 3.
  const std::vector<float> lambda{3.0f, 0.6f, 0.4f, 0.0f};
  const std::vector<EigenRow> rows = eigenvalue_table(lambda, 3);
  ASSERT_EQ(rows.size(), 3u);
  const float expected_rescaled[] = {3.0f / (4.0f / 3.0f), 0.6f / (4.0f / 3.0f), 0.4f / (4.0f / 3.0f)};
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_ULPS(rows[static_cast<std::size_t>(k)].rescaled, expected_rescaled[k], 2);
  EXPECT_FLOAT_ABS(rows[0].percent, 75.0, 1e-4);
  EXPECT_FLOAT_ABS(rows[1].cum_percent, 90.0, 1e-4);
  EXPECT_FLOAT_ABS(rows[2].cum_percent, 100.0, 1e-4);
  EXPECT_FLOAT_ABS(rows[2].cum_product, 2.25 * 0.45 * 0.3, 1e-6);
}

// The one retention rule of both component tables, over the rows of an eigenvalue table.
struct RetentionCase {
  const char* name;
  std::vector<float> lambda;  // the eigenvalues, largest first
  int w;                      // the table's rows
  int option;
  int first_m;
  float percent;
  int kept;
};

void PrintTo(const RetentionCase& c, std::ostream* os) { *os << c.name; }

class Retention : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(Retention, KeepsTheComponentsTheRuleNames) {
  const RetentionCase& c = GetParam();
  EXPECT_EQ(retention(eigenvalue_table(c.lambda, c.w), c.option, c.first_m, c.percent), c.kept);
}

// Rescaled eigenvalues 2.0, 0.6, 0.4: cumulative percents 66.7, 86.7 and, in 32-bit sums,
// 100.000008; products 2.0, 1.2, 0.48.
const std::vector<float> kThree{2.0f, 0.6f, 0.4f};
// Rescaled eigenvalues 2, 1, 0.5, 0.5, all exact: cumulative percents 50, 75, 87.5, 100 and
// products 2, 2, 1, 0.5. Row 2's eigenvalue and row 3's product are exactly 1.
const std::vector<float> kExact{2.0f, 1.0f, 0.5f, 0.5f};
// Eight eigenvalues whose 32-bit cumulative percents end at 99.9999771, below 100.
const std::vector<float> kShort{3.0f, 1.5f, 1.5f, 0.9f, 0.8f, 0.5f, 0.3f, 0.1f};

INSTANTIATE_TEST_SUITE_P(
    Rules, Retention,
    ::testing::Values(
        RetentionCase{"FirstM", kThree, 3, 0, 2, 0, 2}, RetentionCase{"FirstMAboveTheRows", kThree, 3, 0, 5, 0, 3},
        RetentionCase{"ReplayedFirstMOfZero", kThree, 3, 0, 0, 0, 0},
        RetentionCase{"ReplayedNegativeFirstM", kThree, 3, 0, -3, 0, 0},
        RetentionCase{"EigenvalueOne", kThree, 3, 1, 0, 0, 1},
        RetentionCase{"EigenvalueOfExactlyOneIsKept", kExact, 4, 1, 0, 0, 2},
        RetentionCase{"EigenvalueOneWithTwoRowsKeepsBoth", {1.5f, 0.5f}, 2, 1, 0, 0, 2},
        RetentionCase{"CumulativePercent60FiresAtRowsOneAndTwo", kThree, 3, 2, 0, 60, 1},
        RetentionCase{"CumulativePercent90", kThree, 3, 2, 0, 90, 2},
        RetentionCase{"CumulativePercentZero", kThree, 3, 2, 0, 0, 1},
        RetentionCase{"CumulativePercentEqualToARowsIsNotExceeded", kExact, 4, 2, 0, 75, 2},
        RetentionCase{"CumulativePercentExceededOnlyByTheLastRow", kThree, 3, 2, 0, 99, 2},
        // 100 % is every component, whether the 32-bit sums end at, above or below 100.
        RetentionCase{"CumulativePercent100EndingAt100", kExact, 4, 2, 0, 100, 4},
        RetentionCase{"CumulativePercent100EndingAbove100", kThree, 3, 2, 0, 100, 3},
        RetentionCase{"CumulativePercent100EndingBelow100", kShort, 8, 2, 0, 100, 8},
        RetentionCase{"ReplayedCumulativePercentAbove100", kThree, 3, 2, 0, 150, 3},
        RetentionCase{"CumulativePercentThatNoRowExceeds", kShort, 8, 2, 0, 99.99999f, 8},
        RetentionCase{"CumulativePercent100OverNoRows", {}, 0, 2, 0, 100, 0},
        RetentionCase{"Pvp", kThree, 3, 3, 0, 0, 2},
        RetentionCase{"PvpProductOfExactlyOneIsKept", kExact, 4, 3, 0, 0, 3},
        RetentionCase{"PvpNeverBelowOne", {1.0f, 1.0f, 1.0f}, 3, 3, 0, 0, 0},
        RetentionCase{"All", kThree, 3, 4, 0, 0, 3},
        RetentionCase{"ReplayedOptionOutsideTheMenu", kThree, 3, 7, 0, 0, 0},
        // Only the first w eigenvalues are rescaled and eligible: the mean of 6 and 3 is 4.5.
        RetentionCase{"FewerRowsThanEigenvalues", {6.0f, 3.0f, 1.0f}, 2, 4, 0, 0, 2},
        RetentionCase{"PvpOverTheRowsOnly", {6.0f, 2.0f, 1.0f}, 2, 3, 0, 0, 1},
        // One row: rescaled eigenvalue 1, 100 %, product 1.
        RetentionCase{"OneRowEigenvalueOne", {1.0f}, 1, 1, 0, 0, 0}, RetentionCase{"OneRowPvp", {1.0f}, 1, 3, 0, 0, 0},
        RetentionCase{"OneRowCumulativePercent90", {1.0f}, 1, 2, 0, 90, 0},
        RetentionCase{"OneRowCumulativePercent100", {1.0f}, 1, 2, 0, 100, 1},
        RetentionCase{"OneRowFirstM", {1.0f}, 1, 0, 4, 0, 1}, RetentionCase{"OneRowAll", {1.0f}, 1, 4, 0, 0, 1}),
    [](const ::testing::TestParamInfo<RetentionCase>& i) { return std::string(i.param.name); });

// The predictors' table never retains a component without variance to working precision (more
// screened predictors than years), whatever the rule keeps.
TEST(Retention, APredictorComponentWithoutVarianceIsNeverKept) {
  struct Case {
    std::vector<float> lambda;
    int w;
    int option;
    int first_m;
    int kept;
  };
  for (const Case& c : {Case{{2.5f, 1.5f, 2e-7f, 0.0f}, 3, 4, 0, 2}, Case{{3.0f, 1.0f, -1e-7f}, 3, 0, 3, 2},
                        Case{{2.5f, 1.5f, 2e-7f, 0.0f}, 3, 2, 0, 2}}) {
    ScreenOptions o;
    o.cutoff = c.option;
    o.first_m = c.first_m;
    o.percent = 100.0f;
    const int q = static_cast<int>(c.lambda.size());
    EXPECT_EQ(retained_count(eigenvalue_table(c.lambda, c.w), c.lambda, q, o), c.kept);
  }
}

// Components 1..4 correlate 0.1, 0.6, -0.5, 0.3 with the predictand over 20 years; they enter
// in the order 2, 3, 4, 1.
const std::vector<int> kOrder{2, 3, 4, 1};
const std::vector<float> kR{0.1f, 0.6f, -0.5f, 0.3f};

ScreenOptions with_criterion(char c) {
  ScreenOptions o;
  o.criterion = c;
  return o;
}

TEST(StepTable, RowsAsWorkedByHand) {
  Collected out;
  step_table(kOrder, kR, 20, with_criterion('1'), true, out);
  const std::vector<std::string> lst = lines_of(out.lst);
  ASSERT_EQ(lst.size(), 9u);
  EXPECT_EQ(lst[0], "1");
  EXPECT_EQ(lst[3], "         Step  Eigen  Corr  t-stat   Prob   RSQ  Cum RSQ  Adj RSQ  Adj RE    AIC");
  // Everything but the probability (columns 36-41), with the marks of the default cut-offs.
  const std::vector<std::string> rows{
      "           1     2   0.600   3.182*      *0.360   0.360   0.324*   0.292    -4.22*",
      "           2     3  -0.500  -2.449*      *0.250   0.610   0.564*   0.523   -11.33*",
      "           3     4   0.300   1.334        0.090   0.700   0.644*   0.593   -13.41*",
      "           4     1   0.100   0.426        0.010   0.710   0.633    0.563   -10.47 ",
  };
  for (std::size_t s = 0; s < rows.size(); ++s) {
    std::string row = lst[5 + s];
    ASSERT_EQ(row.size(), rows[s].size()) << row;
    row.replace(35, 6, 6, ' ');
    EXPECT_EQ(row, rows[s]);
  }
  const std::vector<std::string> con = lines_of(out.con);
  ASSERT_EQ(con.size(), 9u);
  EXPECT_EQ(con[1], "                        Regression Model Results");
  EXPECT_EQ(con[5], lst[5].substr(8));
}

TEST(StepTable, EachCriterionChoosesItsOrder) {
  struct Case {
    char criterion;
    int order;
    double rsq;
  };
  for (const Case& c : {Case{'1', 2, 0.61}, Case{'2', 2, 0.61}, Case{'3', 3, 0.70}, Case{'4', 3, 0.70}, Case{'9', 0, 0}}) {
    SCOPED_TRACE(c.criterion);
    Collected out;
    const StepChoice choice = step_table(kOrder, kR, 20, with_criterion(c.criterion), false, out);
    EXPECT_EQ(choice.order, c.order);
    if (c.order > 0) {
      EXPECT_FLOAT_ABS(choice.rsq, c.rsq, 1e-6);
    }
    EXPECT_EQ(out.con, "");
  }
  // A t cut-off of 3.5 passes no step; 1.0 passes three.
  ScreenOptions o = with_criterion('1');
  Collected out;
  o.t_cutoff = 3.5f;
  EXPECT_EQ(step_table(kOrder, kR, 20, o, false, out).order, 0);
  o.t_cutoff = 1.0f;
  EXPECT_EQ(step_table(kOrder, kR, 20, o, false, out).order, 3);
}

// Over 9 years a correlation of 0.75 has t = 0.75 / sqrt(0.4375 / 7) = 3 exactly: a cut-off
// equal to a step's t or probability is not passed by that step.
TEST(StepTable, AStatisticEqualToItsCutOffDoesNotPass) {
  const std::vector<int> order{1, 2};
  const std::vector<float> r{0.75f, 0.5f};
  const float p = prob(ProbKind::kT, 3.0f, 7, 0);
  struct Case {
    char criterion;
    float cutoff;
    int order;
  };
  for (const Case& c : {Case{'1', 3.0f, 0}, Case{'1', std::nextafter(3.0f, 0.0f), 1}, Case{'2', p, 0},
                        Case{'2', std::nextafter(p, 1.0f), 1}}) {
    SCOPED_TRACE(std::string(1, c.criterion) + " " + std::to_string(c.cutoff));
    ScreenOptions o = with_criterion(c.criterion);
    (c.criterion == '1' ? o.t_cutoff : o.p_cutoff) = c.cutoff;
    Collected out;
    EXPECT_EQ(step_table(order, r, 9, o, false, out).order, c.order);
    EXPECT_EQ(lines_of(out.lst)[5].substr(26, 8), "   3.000");
  }
}

// An exact fit leaves no residual variance: the adjusted RSQ is 1, the AIC -Inf and a
// correlation of 1 has an infinite t; a step without degrees of freedom keeps its -Inf adjusted
// RSQ and +Inf AIC. No NaN, and every criterion chooses the exact fit.
TEST(StepTable, AnExactFitShowsInfinitiesAndNoNaN) {
  struct Case {
    const char* name;
    int n;
    std::vector<float> r;            // in entry order
    int order;                       // the step of the exact fit
    std::vector<std::string> tails;  // each row from the t-statistic on, probability blanked
  };
  const Case cases[] = {
      {"a correlation of 1", 20, {1.0f}, 1, {"     Inf*      *1.000   1.000   1.000*   1.000     -Inf*"}},
      // 32-bit correlations of identical series may end just above 1.
      {"a correlation above 1", 20, {1.0000001f}, 1, {"     Inf*      *1.000   1.000   1.000*   1.000     -Inf*"}},
      // The squares of 0.8 and 0.6000001 sum to 1.0000002 in 32 bits.
      {"squares summing above 1",
       20,
       {0.8f, 0.6000001f},
       2,
       {"   5.657*      *0.640   0.640   0.620*   0.602   -15.73*",
        "   3.182*      *0.360   1.000   1.000*   1.000     -Inf*"}},
      // Four years: step 2 has no degree of freedom for the AIC correction, step 3 none at all.
      {"steps without degrees of freedom",
       4,
       {1.0f, 0.0f, 0.0f},
       1,
       {"     Inf*      *1.000   1.000   1.000*   1.000     -Inf*",
        "   0.000        0.000   1.000   1.000    1.000      Inf ",
        "   0.000        0.000   1.000    -Inf     -Inf     -Inf "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> order(c.r.size());
    std::iota(order.begin(), order.end(), 1);
    for (const char criterion : {'1', '2', '3', '4'}) {
      Collected out;
      const StepChoice choice = step_table(order, c.r, c.n, with_criterion(criterion), true, out);
      EXPECT_EQ(choice.order, c.order) << criterion;
      EXPECT_GE(choice.rsq, 1.0f);
      EXPECT_EQ(out.lst.find("NaN"), std::string::npos) << out.lst;
      EXPECT_EQ(out.con.find("NaN"), std::string::npos);
      const std::vector<std::string> lst = lines_of(out.lst);
      for (std::size_t s = 0; s < c.tails.size(); ++s) {
        std::string tail = lst[5 + s].substr(26);
        tail.replace(9, 6, 6, ' ');
        EXPECT_EQ(tail, c.tails[s]);
      }
    }
  }
}

TEST(StepTable, NoModelWhenNoAdjustedRsqIsPositiveOrNoAicNegative) {
  const std::vector<int> order{1};
  const std::vector<float> r{0.1f};
  for (const char criterion : {'3', '4'}) {
    Collected out;
    EXPECT_EQ(step_table(order, r, 20, with_criterion(criterion), false, out).order, 0);
  }
}

// Five calibration years and four components: step 4 leaves no residual degree of freedom and
// step 3 none for the AIC correction. The rows are all shown; no criterion picks those steps.
TEST(StepTable, StepsWithoutResidualDegreesOfFreedomAreNeverChosen) {
  const std::vector<int> order{1, 2, 3, 4};
  const std::vector<float> r{0.9f, 0.3f, 0.2f, 0.1f};
  ScreenOptions t = with_criterion('1');
  t.t_cutoff = 0.0f;  // every step passes the t test
  Collected out;
  EXPECT_EQ(step_table(order, r, 5, t, false, out).order, 3);
  const std::vector<std::string> lst = lines_of(out.lst);
  ASSERT_EQ(lst.size(), 9u);
  EXPECT_EQ(lst[8].substr(34, 1), " ");  // step 4 passed the t test but is not marked
  EXPECT_EQ(lst[7].substr(72), "      Inf ");  // step 3: the AIC correction divides by zero
  EXPECT_EQ(lst[8].substr(55, 9), "    -Inf ");  // step 4: the adjusted RSQ divides by zero
  // The literal minimum AIC would pick step 4 (-64.98); steps 1 and 2 are positive.
  Collected aic;
  EXPECT_EQ(step_table(order, r, 5, with_criterion('4'), false, aic).order, 0);
  EXPECT_NE(aic.lst.find("   -64.98 \n"), std::string::npos) << aic.lst;
}

}  // namespace
}  // namespace lunvo
