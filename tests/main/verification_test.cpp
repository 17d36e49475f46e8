// The verification sequence in-process on small hand-made runs: which years each table judges,
// against which reference mean, which series each setting compares, the short path, the two
// passes of orthogonal spatial regression and the reddened verification.
#include "main/verification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "main/run.h"
#include "support/scripted_io.h"

namespace lunvo::testing {
namespace {

TEST(VerificationPeriod, SegmentsBeforeAndAfterTheCalibrationPeriod) {
  struct Case {
    int cal_first, cal_last;
    YearRange before, after;
  };
  for (const Case& c : {Case{1901, 1930, {}, {}}, Case{1906, 1925, {1901, 1905, 5}, {1926, 1930, 5}},
                        Case{1902, 1930, {1901, 1901, 1}, {}}, Case{1901, 1929, {}, {1930, 1930, 1}}}) {
    SCOPED_TRACE(std::to_string(c.cal_first) + "-" + std::to_string(c.cal_last));
    const VerificationPeriod p = verification_period(1901, 1930, c.cal_first, c.cal_last);
    EXPECT_EQ(p.before.first, c.before.first);
    EXPECT_EQ(p.before.last, c.before.last);
    EXPECT_EQ(p.before.count, c.before.count);
    EXPECT_EQ(p.after.first, c.after.first);
    EXPECT_EQ(p.after.last, c.after.last);
    EXPECT_EQ(p.after.count, c.after.count);
    EXPECT_EQ(p.years(), c.before.count + c.after.count);
  }
}

// Both data sets cover 1901-1930. Three predictands; in point-by-point regression predictand 2
// has no model, so model 2 reconstructs predictand 3.
constexpr int kFirst = 1901;
constexpr int kYears = 30;

// Series with a trend, so that the calibration mean differs from the verification means and
// RE differs from CE.
float actual_value(int j, int i) {
  return 1.0f + 0.02f * static_cast<float>(i) + 0.5f * std::sin(0.7f * static_cast<float>(i + j)) +
         0.1f * static_cast<float>(j) * std::cos(1.3f * static_cast<float>(i));
}
float recon_value(int m, int i, float actual) {
  return 0.8f * actual + 0.2f * std::sin(2.1f * static_cast<float>(i + m)) + 0.1f;
}

std::unique_ptr<Run> small_run(int cal_first, int cal_last) {
  auto run = std::make_unique<Run>();
  run->x.first_year = kFirst;
  run->x.years = kYears;
  run->y.first_year = kFirst;
  run->y.years = kYears;
  run->y.vars = 3;
  Periods& p = run->periods;
  p.common_first = kFirst;
  p.common_last = kFirst + kYears - 1;
  p.common_years = kYears;
  p.cal_first = cal_first;
  p.cal_last = cal_last;
  p.cal_years = cal_last - cal_first + 1;
  for (int j = 1; j <= 3; ++j) {
    for (int i = 1; i <= kYears; ++i) {
      run->prep_y(i, j) = actual_value(j, i);
      run->raw_y(i, j) = 2.0f - 0.5f * actual_value(j, i) + 0.3f * std::cos(0.9f * static_cast<float>(i));
      run->y.data(i, j) = actual_value(j + 5, i) - 1.0f;  // component scores, in spatial runs
      run->back(i, j) = recon_value(j + 3, i, actual_value(j, i));
    }
    run->y.coords[static_cast<std::size_t>(j - 1)] = {-100.5f - static_cast<float>(j), 30.25f + static_cast<float>(j)};
  }
  run->models.model_count = 2;
  run->models.model_predictand[0] = 1;
  run->models.model_predictand[1] = 3;
  for (int m = 1; m <= 2; ++m) {
    const int j = run->models.model_predictand[static_cast<std::size_t>(m - 1)];
    for (int i = 1; i <= kYears; ++i) run->models.recon(i, m) = recon_value(m, i, actual_value(j, i));
  }
  return run;
}

// A column of a matrix as doubles over the years of a range.
std::vector<double> values(const Matrix& m, int col, int first, int last) {
  std::vector<double> v;
  for (int year = first; year <= last; ++year) v.push_back(m(year - kFirst + 1, col));
  return v;
}
std::vector<double> values(const Matrix& m, int col, const YearRange& r) {
  return r.count > 0 ? values(m, col, r.first, r.last) : std::vector<double>{};
}

std::vector<double> differences(const std::vector<double>& v) {
  std::vector<double> d;
  for (std::size_t i = 1; i < v.size(); ++i) d.push_back(v[i] - v[i - 1]);
  return d;
}

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

double mean(const std::vector<double>& v) {
  double s = 0;
  for (const double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// Pearson r, RE against the reference mean and CE, from their textbook formulas.
struct Judged {
  double r = 0, re = 0, ce = 0;
};
Judged judge(const std::vector<double>& a, const std::vector<double>& e, double reference) {
  const double ma = mean(a), me = mean(e);
  double sae = 0, saa = 0, see = 0, sse = 0, ssr = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sae += (a[i] - ma) * (e[i] - me);
    saa += (a[i] - ma) * (a[i] - ma);
    see += (e[i] - me) * (e[i] - me);
    sse += (a[i] - e[i]) * (a[i] - e[i]);
    ssr += (a[i] - reference) * (a[i] - reference);
  }
  return {sae / std::sqrt(saa * see), 1 - sse / ssr, 1 - sse / saa};
}

// What the four tables should hold for one model: the actual and reconstructed columns, the
// calibration period and the verification segments.
std::array<Judged, 4> expected_tables(const Matrix& actual, int a_col, const Matrix& recon, int r_col,
                                      const Run& run) {
  const Periods& p = run.periods;
  const VerificationPeriod v = verification_period(p.common_first, p.common_last, p.cal_first, p.cal_last);
  const std::vector<double> ca = values(actual, a_col, p.cal_first, p.cal_last);
  const std::vector<double> ce = values(recon, r_col, p.cal_first, p.cal_last);
  const std::vector<double> a1 = values(actual, a_col, v.before);
  const std::vector<double> e1 = values(recon, r_col, v.before);
  const std::vector<double> a2 = values(actual, a_col, v.after);
  const std::vector<double> e2 = values(recon, r_col, v.after);
  const double reference = mean(ca);
  const double differenced_reference = mean(differences(ca));
  return {judge(ca, ce, reference), judge(differences(ca), differences(ce), differenced_reference),
          judge(joined(a1, a2), joined(e1, e2), reference),
          judge(joined(differences(a1), differences(a2)), joined(differences(e1), differences(e2)),
                differenced_reference)};
}

void expect_tables(const StatTables& tables, int k, const std::array<Judged, 4>& expected) {
  for (int t = 0; t < kStatTables; ++t) {
    SCOPED_TRACE("table " + std::to_string(t + 1));
    const VerifyStats& s = tables.stats(static_cast<StatTable>(t), k);
    const Judged& e = expected[static_cast<std::size_t>(t)];
    EXPECT_NEAR(s.pearson_r, e.r, 2e-5);
    EXPECT_NEAR(s.re, e.re, 1e-4);
    EXPECT_NEAR(s.ce, e.ce, 1e-4);
  }
}

struct PeriodCase {
  const char* name;
  int cal_first, cal_last;
};
void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }

class PointByPoint : public ::testing::TestWithParam<PeriodCase> {};

// Every table holds the statistics of its own years against its own reference mean: the
// calibration mean of the actual series (of its first differences for the differenced tables),
// whichever years are judged; no difference spans the calibration period. The summary and the
// moments follow from them.
TEST_P(PointByPoint, EachTableJudgesItsYearsAgainstItsReferenceMean) {
  const PeriodCase& c = GetParam();
  const auto run = small_run(c.cal_first, c.cal_last);
  ScriptedIo d("S\n");
  const std::optional<RunEnd> end = stop_of([&] { verify_first(d.io, *run); });
  ASSERT_FALSE(end) << end->message;
  const StatTables& tables = run->tables;
  EXPECT_EQ(tables.listed, 2);
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE("model " + std::to_string(k));
    const int j = k == 1 ? 1 : 3;
    EXPECT_EQ(tables.label(k), j);
    const std::array<Judged, 4> expected = expected_tables(run->prep_y, j, run->models.recon, k, *run);
    expect_tables(tables, k, expected);

    const SummaryRow& row = tables.summary(k);
    const VerifyStats& cal = tables.stats(kCalibration, k);
    const VerifyStats& ver = tables.stats(kVerification, k);
    EXPECT_EQ(row.lon, -100.5f - static_cast<float>(j));
    EXPECT_EQ(row.lat, 30.25f + static_cast<float>(j));
    EXPECT_EQ(row.crsq, cal.pearson_r * cal.pearson_r);
    EXPECT_EQ(row.cal_median_re, cal.median_re);
    EXPECT_EQ(row.cal_median_ce, cal.median_ce);
    EXPECT_EQ(row.vrsq, signed_square(ver.pearson_r));
    EXPECT_EQ(row.re, ver.re);
    EXPECT_EQ(row.ce, ver.ce);
    EXPECT_EQ(row.ver_median_re, ver.median_re);
    EXPECT_EQ(row.ver_median_ce, ver.median_ce);

    // Moments of the calibration years, standard deviations with divisor n - 1.
    const Periods& p = run->periods;
    const std::vector<double> a = values(run->prep_y, j, p.cal_first, p.cal_last);
    const std::vector<double> e = values(run->models.recon, k, p.cal_first, p.cal_last);
    auto sd = [](const std::vector<double>& v) {
      double s = 0;
      for (const double x : v) s += (x - mean(v)) * (x - mean(v));
      return std::sqrt(s / static_cast<double>(v.size() - 1));
    };
    const ModelMoments& m = tables.moments(k);
    EXPECT_NEAR(m.actual_mean, mean(a), 1e-5);
    EXPECT_NEAR(m.actual_sd, sd(a), 1e-5);
    EXPECT_NEAR(m.recon_mean, mean(e), 1e-5);
    EXPECT_NEAR(m.recon_sd, sd(e), 1e-5);
  }
}

INSTANTIATE_TEST_SUITE_P(Periods, PointByPoint,
                         ::testing::Values(PeriodCase{"FiveYearsOnBothSides", 1906, 1925},
                                           PeriodCase{"OneYearBeforeSixAfter", 1902, 1924},
                                           PeriodCase{"AllAfter", 1901, 1924},
                                           PeriodCase{"AllBefore", 1908, 1930}),
                         [](const ::testing::TestParamInfo<PeriodCase>& i) { return std::string(i.param.name); });

// The lines that announce each part of a verification, with the first line of each set of
// statistics shown as "Equality", in the order they come.
std::vector<std::string> leading_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string line : split_records(text)) {
    if (line.find("Equality of means") != std::string::npos) {
      lines.emplace_back("Equality");
      continue;
    }
    for (const char* lead : {"Verification tests", "First on", "Now on", "ndifferenced actual", "1st-differenced",
                             "<ret>", "Verification Data", "Results On"}) {
      if (line.find(lead) != std::string::npos) {
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
        break;
      }
    }
  }
  return lines;
}

// Long output: each model's lines announce its four sets of statistics in order, and an
// interactive run pauses after each model; "/" at a pause stops the run without a message.
TEST(LongOutput, LinesAnnounceEachSetOfStatisticsAndEachModelPauses) {
  const auto run = small_run(1906, 1925);
  ScriptedIo d("l\n\n/\n");
  const std::optional<RunEnd> end = stop_of([&] { verify_first(d.io, *run); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, kStatusDone);
  EXPECT_EQ(end->message, "");
  auto console_of = [](const char* number) {
    return std::vector<std::string>{std::string("Verification tests for predictand   ") + number,
                                    "First on the calibration period data: 1906 - 1925",
                                    "Undifferenced actual and reconstructed data:",
                                    "Equality",
                                    "1st-differenced actual and reconstructed data:",
                                    "Equality",
                                    "Now on the verification period data: 1901 - 1905 and 1926 - 1930",
                                    "Undifferenced actual and reconstructed data:",
                                    "Equality",
                                    "1st-differenced actual and reconstructed data:",
                                    "Equality",
                                    "<ret> to continue or / to stop"};
  };
  std::vector<std::string> expected = console_of("1");
  for (const std::string& line : console_of("3")) expected.push_back(line);
  EXPECT_EQ(leading_lines(d.console()), expected);
  EXPECT_EQ(d.log_lines(), std::vector<std::string>{" verification output length:         l"});

  // The listing names the calibration data in lower case and shows each data table after the
  // line that announces it.
  const std::vector<std::string> listing = leading_lines(d.listing());
  EXPECT_EQ(std::vector<std::string>(listing.begin(), listing.begin() + 15),
            (std::vector<std::string>{"Verification tests for predictand   1",
                                      "First on the calibration period data: 1906 - 1925",
                                      "undifferenced actual and reconstructed data:", "Verification Data", "Equality",
                                      "1st-differenced actual and reconstructed data:", "Verification Data", "Equality",
                                      "Now on the verification period data: 1901 - 1905 and 1926 - 1930",
                                      "Undifferenced actual and reconstructed data:", "Verification Data", "Equality",
                                      "1st-differenced actual and reconstructed data:", "Verification Data",
                                      "Equality"}));
}

// With fewer than five verification years the models get calibration statistics alone: no
// question, no tables, and summary columns for the verification left at zero.
TEST(ShortPath, CalibrationStatisticsAloneWithFewerThanFiveVerificationYears) {
  struct Case {
    const char* name;
    char method;
    std::vector<int> labels;
  };
  for (const Case& c : {Case{"point by point", '1', {1, 3}}, Case{"spatial", '2', {1, 2, 3}}}) {
    SCOPED_TRACE(c.name);
    const auto run = small_run(1903, 1928);  // 2 + 2 verification years
    run->method = c.method;
    ScriptedIo d("");
    const std::optional<RunEnd> end = stop_of([&] { verify_first(d.io, *run); });
    ASSERT_FALSE(end) << end->message;
    EXPECT_EQ(d.console(), "\n Insufficient data for verification, only  4 years\n");
    EXPECT_EQ(d.listing(), "\n         Insufficient data for verification, only  4 years\n");
    EXPECT_EQ(d.log(), "");
    const StatTables& tables = run->tables;
    ASSERT_EQ(tables.listed, static_cast<int>(c.labels.size()));
    for (int k = 1; k <= tables.listed; ++k) {
      SCOPED_TRACE("model " + std::to_string(k));
      const int j = c.labels[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(tables.label(k), j);
      const Matrix& recon = c.method == '2' ? run->back : run->models.recon;
      const int col = c.method == '2' ? j : k;
      const Judged cal = expected_tables(run->prep_y, j, recon, col, *run)[0];
      EXPECT_NEAR(tables.stats(kCalibration, k).pearson_r, cal.r, 2e-5);
      EXPECT_NEAR(tables.stats(kCalibration, k).re, cal.re, 1e-4);
      for (const StatTable t : {kCalibrationDifferenced, kVerification, kVerificationDifferenced}) {
        EXPECT_EQ(tables.stats(t, k).entries(), (std::array<float, VERIFY_ENTRIES>{})) << t;
      }
      const SummaryRow& row = tables.summary(k);
      EXPECT_EQ(row.lon, -100.5f - static_cast<float>(j));
      EXPECT_EQ(row.crsq, signed_square(tables.stats(kCalibration, k).pearson_r));
      EXPECT_NE(row.cal_median_re, 0.0f);
      const std::array<float, 10> columns = row.columns();
      EXPECT_EQ(std::vector<float>(columns.begin() + 5, columns.end()), std::vector<float>(5, 0.0f));
      EXPECT_NE(tables.moments(k).actual_sd, 0.0f);
    }
  }
}

// Orthogonal spatial regression: pass 0 judges each score model against its component score
// (labelled by the component), pass 1 each predictand against its backtransformed
// reconstruction; the pass lines and the pauses come with every model of both passes, and the
// summary and the label list describe pass 1.
TEST(Spatial, PassZeroOnTheScoresThenPassOneOnThePredictands) {
  const auto run = small_run(1906, 1925);
  run->method = '2';
  ScriptedIo d("L\n\n\n\n\n\n");
  const std::optional<RunEnd> end = stop_of([&] { verify_first(d.io, *run); });
  ASSERT_FALSE(end) << end->message;
  const std::string console = d.console();
  EXPECT_EQ(count_of(console, "<ret> to continue or / to stop"), 5u);
  EXPECT_EQ(count_of(console, "\n First on the predictand eigenvector scores:\n"), 2u);
  EXPECT_EQ(count_of(console, "\n Now on the backtransformed predictand reconstructions:\n"), 3u);
  EXPECT_NE(console.find("\n Verification will be performed on   2 calibrated models\n"), std::string::npos);

  const StatTables& tables = run->tables;
  ASSERT_EQ(tables.listed, 3);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("predictand " + std::to_string(k));
    EXPECT_EQ(tables.label(k), k);
    expect_tables(tables, k, expected_tables(run->prep_y, k, run->back, k, *run));
    EXPECT_EQ(tables.summary(k).lon, -100.5f - static_cast<float>(k));
    EXPECT_EQ(tables.summary(k).re, tables.stats(kVerification, k).re);
  }

  // The listing rows of pass 0's first table: components 1 and 3 with the correlations of the
  // scores and their models.
  const std::string listing = d.listing();
  const std::size_t scores = listing.find("\n" + std::string(31, ' ') + "*** Predictand Eigenvector Scores ***\n");
  const std::size_t back =
      listing.find("\n" + std::string(25, ' ') + "*** Backtransformed Predictand Reconstructions ***\n");
  ASSERT_NE(scores, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  ASSERT_LT(scores, back);
  const std::vector<std::string> lines = split_records(listing.substr(scores, back - scores));
  std::size_t at = 0;
  while (at < lines.size() && !lines[at].starts_with("    Var   Corr")) ++at;
  ASSERT_LT(at + 2, lines.size());
  for (int m = 1; m <= 2; ++m) {
    const std::string& row = lines[at + static_cast<std::size_t>(m)];
    const int component = m == 1 ? 1 : 3;
    EXPECT_EQ(std::stoi(row.substr(0, 7)), component) << row;
    const double r = expected_tables(run->y.data, component, run->models.recon, m, *run)[0].r;
    EXPECT_NEAR(std::stod(row.substr(7, 7)), r, 0.0006) << row;
  }
  EXPECT_EQ(count_of(listing.substr(back), "\n      3 "), 4u);
}

// The reddened verification re-centres each reconstruction on the calibration mean of its
// actual series (the prepared copy when the predictands were lagged, the data as read
// otherwise), judges it like the first verification and prints the reddened tables.
TEST(Reddened, RecentredOnTheActualCalibrationMean) {
  for (const char lag : {'y', 'n'}) {
    SCOPED_TRACE(std::string("lagged: ") + lag);
    const auto run = small_run(1906, 1925);
    run->py.lag = lag;
    run->verification.output_length = 'S';
    const Matrix& actual = lag == 'y' ? run->prep_y : run->raw_y;
    std::vector<float> before(kYears);
    for (int i = 1; i <= kYears; ++i) before[static_cast<std::size_t>(i - 1)] = run->models.recon(i, 2);
    ScriptedIo d("");
    const std::optional<RunEnd> end = stop_of([&] { verify_reddened(d.io, *run); });
    ASSERT_FALSE(end) << end->message;

    const double shift = run->models.recon(1, 2) - before[0];
    for (int i = 1; i <= kYears; ++i) {
      EXPECT_NEAR(run->models.recon(i, 2) - before[static_cast<std::size_t>(i - 1)], shift, 1e-6) << i;
    }
    EXPECT_NEAR(mean(values(run->models.recon, 2, 1906, 1925)), mean(values(actual, 3, 1906, 1925)), 1e-5);
    EXPECT_NEAR(run->tables.moments(2).actual_mean, mean(values(actual, 3, 1906, 1925)), 1e-5);
    for (int k = 1; k <= 2; ++k) {
      expect_tables(run->tables, k, expected_tables(actual, k == 1 ? 1 : 3, run->models.recon, k, *run));
    }
    EXPECT_EQ(d.console().find("<ret>"), std::string::npos);
    EXPECT_NE(d.console().find("\n *** Reconstructions With Autoregression Added In ***\n"), std::string::npos);
    const std::string listing = d.listing();
    EXPECT_NE(listing.find("\n\n" + std::string(25, ' ') + "*** Reconstructions With Autoregression Added In ***\n\n"),
              std::string::npos);
    EXPECT_NE(listing.find("\n" + std::string(27, ' ') + "Calibration Period Results On Undifferenced Data\n"),
              std::string::npos);
    EXPECT_EQ(count_of(listing, "\n      3 "), 4u);
  }
}

// Whatever few verification years the reddened verification gets, every table entry, moment
// and summary column is a number.
TEST(Reddened, FewOrNoVerificationYearsStillGiveNumbers) {
  struct Case {
    int cal_first, cal_last;
  };
  for (const Case& c : {Case{1901, 1930}, Case{1902, 1929}, Case{1901, 1929}}) {
    SCOPED_TRACE(std::to_string(c.cal_first) + "-" + std::to_string(c.cal_last));
    const auto run = small_run(c.cal_first, c.cal_last);
    run->verification.output_length = 'L';
    ScriptedIo d("");
    const std::optional<RunEnd> end = stop_of([&] { verify_reddened(d.io, *run); });
    ASSERT_FALSE(end) << end->message;
    const StatTables& tables = run->tables;
    for (int k = 1; k <= 2; ++k) {
      for (int t = 0; t < kStatTables; ++t) {
        for (const float v : tables.stats(static_cast<StatTable>(t), k).entries()) EXPECT_TRUE(std::isfinite(v)) << t;
      }
      for (const float v : tables.summary(k).columns()) EXPECT_TRUE(std::isfinite(v));
      const ModelMoments& m = tables.moments(k);
      for (const float v : {m.actual_mean, m.actual_sd, m.recon_mean, m.recon_sd}) EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ(d.console().find("NaN"), std::string::npos);
    EXPECT_EQ(d.listing().find("NaN"), std::string::npos);
  }
}

}  // namespace
}  // namespace lunvo::testing
