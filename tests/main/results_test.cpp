// The result stage in-process on small hand-made runs: which files each path writes and what
// they hold, the rescaling to the actual series, the final prewhitening over the rows the
// reconstructions have, the persistence of lagged predictands, and the stops.
#include "main/results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "main/run.h"
#include "main/verification.h"
#include "stats/adred.h"
#include "support/scripted_io.h"

namespace lunvo::testing {
namespace {

TEST(ArRows, TheEstimationPeriodClippedToTheRowsOfTheSeries) {
  struct Case {
    const char* name;
    int ar_first, ar_length, series_first, series_years;
    int first, last;  // last < first: no row
  };
  for (const Case& c : {Case{"inside", 1900, 50, 1850, 200, 51, 100},
                        Case{"three years past the last row", 1960, 50, 1850, 157, 111, 157},
                        Case{"from before the first row", 1840, 20, 1850, 100, 1, 10},
                        Case{"past both ends", 1800, 300, 1850, 100, 1, 100},
                        Case{"all before the first row", 1800, 20, 1850, 100, 1, 0},
                        Case{"all after the last row", 1950, 5, 1850, 100, 101, 100}}) {
    SCOPED_TRACE(c.name);
    const RowRange r = ar_rows(c.ar_first, c.ar_length, c.series_first, c.series_years);
    if (c.last < c.first) {
      EXPECT_TRUE(r.empty());
      EXPECT_EQ(r.count(), 0);
    } else {
      EXPECT_EQ(r.first, c.first);
      EXPECT_EQ(r.last, c.last);
      EXPECT_EQ(r.count(), c.last - c.first + 1);
    }
  }
}

// Rescaling: value := (value - reconstruction mean) / its sd x actual sd + actual mean; a
// reconstruction without variance is shifted to the actual mean, and the listing names it.
TEST(Rescaling, ToTheActualMomentsOrShiftedWhenThereIsNoVariance) {
  ScriptedIo s;
  auto run = std::make_unique<lunvo::Run>();
  run->x.years = 3;
  run->models.model_count = 2;
  run->models.model_predictand[0] = 1;
  run->models.model_predictand[1] = 4;
  const float given[2][3] = {{1.0f, 2.0f, 3.0f}, {5.0f, 5.0f, 5.0f}};
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 3; ++i) run->models.recon(i, k) = given[k - 1][i - 1];
  }
  run->tables.moments(1) = {10.0f, 2.0f, 2.0f, 1.0f};
  run->tables.moments(2) = {3.0f, 0.5f, 5.0f, 0.0f};
  rescale_reconstructions(s.io, *run, 2);
  const float expected[2][3] = {{8.0f, 10.0f, 12.0f}, {3.0f, 3.0f, 3.0f}};
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(run->models.recon(i, k), expected[k - 1][i - 1]) << k << " " << i;
  }
  EXPECT_EQ(s.listing(),
            "\n         *** Model    2 (predictand    4) has no variance over the calibration period:\n"
            "             shifted to the calibration mean of its actual series, not rescaled\n");
}

// The small runs: predictors 1891-1927, predictands 1896-1930 (common period 1896-1927),
// calibration 1902-1921, so that six verification years lie on each side. Three predictands; in
// point-by-point regression predictand 2 has no model, so model 2 reconstructs predictand 3.
constexpr int kXFirst = 1891;
constexpr int kXYears = 37;
constexpr int kYFirst = 1896;
constexpr int kYYears = 35;
constexpr int kCalFirst = 1902;
constexpr int kCalLast = 1921;

float actual_value(int j, int i) {
  return 1.0f + 0.02f * static_cast<float>(i) + 0.5f * std::sin(0.7f * static_cast<float>(i + j)) +
         0.1f * static_cast<float>(j) * std::cos(1.3f * static_cast<float>(i));
}
// A reconstruction of row i (a predictor year) of the actual series j, on its own scale.
float recon_value(int m, int i, int j) {
  const int row = i + kXFirst - kYFirst;  // the same year in the actual series
  return 0.3f * actual_value(j, row) + 0.2f * std::sin(2.1f * static_cast<float>(i + m)) - 0.4f;
}

enum class Method { kPointByPoint, kSpatial };

std::unique_ptr<lunvo::Run> small_run(Method method) {
  auto run = std::make_unique<lunvo::Run>();
  run->x.first_year = kXFirst;
  run->x.years = kXYears;
  run->y.first_year = kYFirst;
  run->y.years = kYYears;
  run->y.vars = 3;
  Periods& p = run->periods;
  p.common_first = kYFirst;
  p.common_last = kXFirst + kXYears - 1;
  p.common_years = p.common_last - p.common_first + 1;
  p.cal_first = kCalFirst;
  p.cal_last = kCalLast;
  p.cal_years = kCalLast - kCalFirst + 1;
  for (int j = 1; j <= 3; ++j) {
    for (int i = 1; i <= kYYears; ++i) {
      run->prep_y(i, j) = actual_value(j, i);
      run->raw_y(i, j) = 2.0f + 0.5f * actual_value(j, i) + 0.3f * std::cos(0.9f * static_cast<float>(i));
      run->y.data(i, j) = actual_value(j + 5, i) - 1.0f;  // component scores, in spatial runs
    }
    for (int i = 1; i <= kXYears; ++i) run->back(i, j) = recon_value(j + 3, i, j);
    run->y.coords[static_cast<std::size_t>(j - 1)] = {-100.5f - static_cast<float>(j), 30.25f + static_cast<float>(j)};
  }
  run->method = method == Method::kSpatial ? '2' : '1';
  run->models.model_count = 2;
  run->models.model_predictand[0] = 1;
  run->models.model_predictand[1] = 3;
  for (int m = 1; m <= 2; ++m) {
    const int j = run->models.model_predictand[static_cast<std::size_t>(m - 1)];
    for (int i = 1; i <= kXYears; ++i) run->models.recon(i, m) = recon_value(m, i, j);
  }
  return run;
}

// The predictands prewhitened over all their years: predictand 1 AR(1), 2 AR(0), 3 AR(2).
void prewhitened(Run& run) {
  Preparation& py = run.py;
  py.prewhiten = 'Y';
  py.ar_first = kYFirst;
  py.ar_last = kYFirst + kYYears - 1;
  py.ar_length = kYYears;
  const float models[3][4] = {{1, 0.5f, 0.0f, 1.0f}, {0, 0.0f, 0.0f, 0.5f}, {2, 0.3f, -0.2f, 2.0f}};
  for (int j = 1; j <= 3; ++j) {
    const float* m = models[j - 1];
    py.ar_table(1, j) = m[1];
    py.ar_table(2, j) = m[2];
    py.ar_table(MAX_AR_ORDER + 1, j) = m[0];
    py.ar_table(MAX_AR_ORDER + 2, j) = m[3];
  }
}

// Verifies the run (short output) and runs the result stage in the scripted Io's folder;
// returns how the stage ended.
RunEnd results_of(ScriptedIo& s, Run& run) {
  InFolder here(s.dir().dir());
  verify_first(s.io, run);
  const std::optional<RunEnd> end = stop_of([&] { write_results(s.io, run); });
  if (!end) ADD_FAILURE() << "the result stage returned";
  return end.value_or(RunEnd{-1000, {}, {}});
}

std::set<std::string> result_files(const ScriptedIo& s) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(s.dir().dir())) {
    const std::string name = e.path().filename().string();
    if (name != "out.txt" && name != "log.txt") names.insert(name);
  }
  return names;
}

// A reconstruction column file: the coordinate records, title and heading, then per year the
// values of the listed models.
struct ColumnFile {
  std::vector<std::string> head;  // the records before the first year
  std::vector<int> years;
  std::vector<std::vector<double>> columns;
};

ColumnFile column_file(const ScriptedIo& s, std::string_view name) {
  ColumnFile f;
  const std::vector<std::string> lines = split_records(s.dir().read(name));
  std::size_t at = 0;
  while (at < lines.size() && !lines[at].starts_with(" year")) f.head.push_back(lines[at++]);
  if (at < lines.size()) f.head.push_back(lines[at++]);
  for (; at < lines.size(); ++at) {
    std::istringstream in(lines[at]);
    int year = 0;
    in >> year;
    f.years.push_back(year);
    double v = 0;
    for (std::size_t m = 0; in >> v; ++m) {
      if (f.columns.size() <= m) f.columns.emplace_back();
      f.columns[m].push_back(v);
    }
  }
  return f;
}

// Calibration mean and standard deviation (divisor n - 1) of values from the year `first`.
struct SampleMoments {
  double mean = 0, sd = 0;
};
SampleMoments calibration_moments(const std::vector<double>& v, int first) {
  std::vector<double> cal;
  for (int y = kCalFirst; y <= kCalLast; ++y) cal.push_back(v.at(static_cast<std::size_t>(y - first)));
  SampleMoments m;
  for (const double x : cal) m.mean += x;
  m.mean /= static_cast<double>(cal.size());
  for (const double x : cal) m.sd += (x - m.mean) * (x - m.mean);
  m.sd = std::sqrt(m.sd / static_cast<double>(cal.size() - 1));
  return m;
}
std::vector<double> actual_column(const Matrix& m, int j) {
  std::vector<double> v;
  for (int i = 1; i <= kYYears; ++i) v.push_back(m(i, j));
  return v;
}

// Every column of the file has, to its printed digits, the calibration mean and standard
// deviation of its actual series.
void expect_rescaled(const ColumnFile& f, const std::vector<int>& numbers, const Matrix& actual) {
  ASSERT_EQ(f.columns.size(), numbers.size());
  for (std::size_t m = 0; m < numbers.size(); ++m) {
    SCOPED_TRACE("column of predictand " + std::to_string(numbers[m]));
    const SampleMoments got = calibration_moments(f.columns[m], kXFirst);
    const SampleMoments want = calibration_moments(actual_column(actual, numbers[m]), kYFirst);
    EXPECT_NEAR(got.mean, want.mean, 1e-3);
    EXPECT_NEAR(got.sd, want.sd, 1e-3);
  }
}

struct MethodCase {
  const char* name;
  Method method;
  std::vector<int> numbers;        // the model numbers of the files
  std::vector<std::string> coords;  // the coordinate records
  std::vector<std::string> calver;  // the start of each summary record: number, lon, lat
};

const MethodCase kMethods[] = {
    {"point by point",
     Method::kPointByPoint,
     {1, 3},
     {"    1  -101.50   31.25", "    3  -103.50   33.25"},
     {"    1 -101.50  31.25", "    3 -103.50  33.25"}},
    {"orthogonal spatial regression",
     Method::kSpatial,
     {1, 2, 3},
     {"    1  -101.50   31.25", "    2  -102.50   32.25", "    3  -103.50   33.25"},
     {"    1 -101.50  31.25", "    2 -102.50  32.25", "    3 -103.50  33.25"}},
};

// Predictands not prewhitened: the two npw files alone; the models are numbered by their
// predictands (in orthogonal spatial regression one per predictand), each summary record with
// its predictand's coordinates, and every column is rescaled to its actual series.
TEST(ResultStage, NonPrewhitenedFilesAndTheClosingPause) {
  for (const MethodCase& c : kMethods) {
    SCOPED_TRACE(c.name);
    ScriptedIo s("S\n");
    auto run = small_run(c.method);
    const RunEnd end = results_of(s, *run);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.message, "");
    EXPECT_TRUE(s.console().ends_with("\n\n\n Finished with non-prewhitened lunvoOSX reconstructions\n"))
        << s.console();
    EXPECT_EQ(result_files(s), (std::set<std::string>{"lunvoOSX_calver_npw_all.txt", "lunvoOSX_npw_recons_col.txt"}));

    const std::vector<std::string> calver = split_records(s.dir().read("lunvoOSX_calver_npw_all.txt"));
    ASSERT_EQ(calver.size(), c.numbers.size() + 1);
    EXPECT_EQ(calver[0], "  Num    Lon    Lat     Crsq   MedRE   MedCE    Vrsq     RE      CE    MedRE   MedCE");
    for (std::size_t m = 0; m < c.numbers.size(); ++m) {
      EXPECT_EQ(calver[m + 1].substr(0, 20), c.calver[m]);
      EXPECT_EQ(calver[m + 1].size(), 84u);
    }

    const ColumnFile f = column_file(s, "lunvoOSX_npw_recons_col.txt");
    std::vector<std::string> head = c.coords;
    head.push_back(" The NON-PREWHITENED reconstructions (no AR prewhitening used):");
    std::string heading = " year";
    for (const int n : c.numbers) heading += fmt("(i9)", n).substr(0, 9);
    head.push_back(heading);
    EXPECT_EQ(f.head, head);
    ASSERT_EQ(f.years.size(), static_cast<std::size_t>(kXYears));
    EXPECT_EQ(f.years.front(), kXFirst);
    EXPECT_EQ(f.years.back(), kXFirst + kXYears - 1);
    expect_rescaled(f, c.numbers, run->prep_y);
  }
}

// Predictands prewhitened: the white files show the reconstructions as the regression gave
// them; the final prewhitening fits the reconstructions over the estimation period cut at the
// last predictor year (1896-1930 becomes 1896-1927, rows 6 to 37); the reddened files have no
// coordinate records and every column is rescaled to its actual series (the predictands as
// read).
TEST(ResultStage, WhiteThenReddenedFiles) {
  for (const MethodCase& c : kMethods) {
    SCOPED_TRACE(c.name);
    ScriptedIo s("S\n");
    auto run = small_run(c.method);
    prewhitened(*run);
    const Matrix& white = c.method == Method::kSpatial ? run->back : run->models.recon;
    std::vector<std::vector<double>> given(c.numbers.size());
    for (std::size_t m = 0; m < given.size(); ++m) {
      for (int i = 1; i <= kXYears; ++i) given[m].push_back(white(i, static_cast<int>(m) + 1));
    }
    const RunEnd end = results_of(s, *run);
    EXPECT_EQ(end.status, 0);
    EXPECT_TRUE(s.console().ends_with("\n\n\n Finished with reddened lunvoOSX reconstructions\n")) << s.console();
    EXPECT_NE(s.console().find("\n\n Final prewhitening of reconstructions prior to adding persistence:  "
                               "See output for details\n\n"),
              std::string::npos);
    EXPECT_EQ(result_files(s), (std::set<std::string>{"lunvoOSX_calver_wht_all.txt", "lunvoOSX_wht_recons_col.txt",
                                                      "lunvoOSX_calver_red_all.txt", "lunvoOSX_red_recons_col.txt"}));

    const ColumnFile wht = column_file(s, "lunvoOSX_wht_recons_col.txt");
    ASSERT_EQ(wht.head.size(), c.coords.size() + 2);
    EXPECT_EQ(std::vector<std::string>(wht.head.begin(), wht.head.end() - 2), c.coords);
    EXPECT_EQ(wht.head[c.coords.size()], " The WHITE reconstructions based on AR prewhitening:");
    ASSERT_EQ(wht.columns.size(), given.size());
    for (std::size_t m = 0; m < given.size(); ++m) {
      for (std::size_t i = 0; i < given[m].size(); ++i) EXPECT_NEAR(wht.columns[m][i], given[m][i], 5.001e-4);
    }

    // The fit mean of each final model is that of its white reconstruction over rows 6 to 37.
    for (std::size_t m = 0; m < given.size(); ++m) {
      float sum = 0.0f;
      for (int i = 6; i <= kXYears; ++i) sum += static_cast<float>(given[m][static_cast<std::size_t>(i - 1)]);
      EXPECT_NEAR(run->recon_ar(MAX_AR_ORDER + 2, static_cast<int>(m) + 1), sum / 32.0f, 1e-5);
    }

    const ColumnFile red = column_file(s, "lunvoOSX_red_recons_col.txt");
    ASSERT_EQ(red.head.size(), 2u);
    EXPECT_EQ(red.head[0], " The REDDENED reconstructions with AR persistence added back in:");
    EXPECT_EQ(red.head[1], wht.head.back());
    EXPECT_EQ(red.years, wht.years);
    expect_rescaled(red, c.numbers, run->raw_y);
    EXPECT_EQ(split_records(s.dir().read("lunvoOSX_calver_red_all.txt")).size(), c.numbers.size() + 1);
  }
}

// Lagged predictands are reddened with the AR model of the series they were made from: series
// 1 marked at t 0 and t+1 makes predictands 1 and 2, series 2 at t 0 predictand 3.
TEST(ResultStage, LaggedPredictandsTakeThePersistenceOfTheirSeries) {
  ScriptedIo s("S\n");
  auto run = small_run(Method::kPointByPoint);
  prewhitened(*run);
  Preparation& py = run->py;
  py.lag = 'y';
  py.series = 2;
  py.masks[0] = "00000110000";
  py.masks[1] = "00000100000";
  // What the two series' models are; the table's third column is left empty.
  for (int r = 1; r <= AR_TABLE_ROWS; ++r) {
    py.ar_table(r, 2) = py.ar_table(r, 3);
    py.ar_table(r, 3) = 0.0f;
  }
  run->y.years = kYYears - 1;  // the lead of one year shortens the prepared copy
  Matrix before(MAX_PREDICTAND_YEARS, 3);
  for (int j = 1; j <= 3; ++j) {
    for (int i = 1; i <= run->y.years; ++i) before(i, j) = run->prep_y(i, j);
  }
  const RunEnd end = results_of(s, *run);
  EXPECT_EQ(end.status, 0);

  Matrix buffer(MAX_PREDICTOR_YEARS, 1);
  for (const auto& [j, series] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 2}}) {
    SCOPED_TRACE("predictand " + std::to_string(j));
    std::vector<float> expected(before.col(j), before.col(j) + run->y.years);
    const float* m = &py.ar_table(1, series);
    const int order = static_cast<int>(m[MAX_AR_ORDER]);
    adred(s.io, expected, {std::span<float>(buffer.col(1), MAX_PREDICTOR_YEARS), MAX_PREDICTOR_YEARS},
          {std::span<const float>(m, static_cast<std::size_t>(order)), order}, m[MAX_AR_ORDER + 1], 1, run->y.years);
    for (int i = 1; i <= run->y.years; ++i) EXPECT_EQ(run->prep_y(i, j), expected[static_cast<std::size_t>(i - 1)]) << i;
  }
}

// An estimation period that leaves the reconstructions or the prepared predictands no year
// ends the run with a message after the white files, before any reddened file.
TEST(ResultStage, AnEstimationPeriodWithoutRowsStopsBeforeTheReddenedFiles) {
  struct Case {
    const char* name;
    int ar_first, ar_last;
    int y_first, y_years;  // the prepared predictand copy
    const char* message;
  };
  for (const Case& c :
       {Case{"after the last predictor year", 1928, 1930, kYFirst, kYYears,
             "*** No year of the AR estimation period 1928 - 1930 lies within the reconstruction years 1891 - 1927"},
        Case{"before the lagged predictands", 1896, 1899, 1900, 30,
             "*** No year of the AR estimation period 1896 - 1899 lies within the prepared predictand years "
             "1900 - 1929"}}) {
    SCOPED_TRACE(c.name);
    ScriptedIo s("S\n");
    auto run = small_run(Method::kPointByPoint);
    prewhitened(*run);
    run->py.ar_first = c.ar_first;
    run->py.ar_last = c.ar_last;
    run->py.ar_length = c.ar_last - c.ar_first + 1;
    InFolder here(s.dir().dir());
    verify_first(s.io, *run);
    run->y.first_year = c.y_first;
    run->y.years = c.y_years;
    const std::optional<RunEnd> end = stop_of([&] { write_results(s.io, *run); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, kStatusFailed);
    EXPECT_TRUE(s.console().ends_with(std::string("\n ") + c.message + "\n")) << s.console();
    EXPECT_NE(s.listing().find(std::string("\n         ") + c.message + "\n"), std::string::npos);
    EXPECT_EQ(s.listing().find("Final prewhitening"), std::string::npos);
    EXPECT_EQ(result_files(s), (std::set<std::string>{"lunvoOSX_calver_wht_all.txt", "lunvoOSX_wht_recons_col.txt"}));
  }
}

}  // namespace
}  // namespace lunvo::testing
