// The regression stage over the shipped example's real chronologies (eight predictors, three
// predictands), run in-process stage by stage: whatever the criterion, the models must be the
// ones a user can recompute from what the run prints and writes.
#include "main/regression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/scripted_io.h"
#include "support/stages.h"

namespace lunvo::testing {
namespace {

constexpr int kCalFirst = 1900;
constexpr int kCalLast = 1980;

double parse(const std::string& line, std::size_t from, std::size_t width) {
  return std::stod(line.substr(from, width));
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ma += a[i] / n;
    mb += b[i] / n;
  }
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// One predictand's model as the listing reports it.
struct Reported {
  int order = 0;                         // KS
  double percent = 0;                    // percent variance explained
  std::vector<int> eigen;                // component entered at each step
  std::vector<double> corr;              // its correlation
  std::vector<double> cum;               // cumulative RSQ at each step
  std::vector<int> years;                // calibration estimates
  std::vector<double> actual, estimate, residual;
};

std::vector<std::string> lines_between(const std::vector<std::string>& lines, std::size_t& at, const std::string& header) {
  while (at < lines.size() && lines[at].find(header) == std::string::npos) ++at;
  at += 2;  // the header and the empty line after it
  std::vector<std::string> rows;
  for (; at < lines.size() && !lines[at].empty(); ++at) rows.push_back(lines[at]);
  return rows;
}

Reported reported(const std::string& block) {
  const std::vector<std::string> lines = split_records(block);
  Reported r;
  std::size_t at = 0;
  for (const std::string& row : lines_between(lines, at, "Step  Eigen  Corr")) {
    r.eigen.push_back(static_cast<int>(parse(row, 12, 6)));
    r.corr.push_back(parse(row, 18, 8));
    r.cum.push_back(parse(row, 47, 8));
  }
  for (const std::string& line : lines) {
    if (line.find("Best order model using") != std::string::npos) r.order = std::stoi(line.substr(line.size() - 2));
    if (line.find("Percent variance explained:") != std::string::npos) r.percent = parse(line, 37, 7);
  }
  for (const std::string& row : lines_between(lines, at, "Year    Actual    Estimate    Residual")) {
    r.years.push_back(static_cast<int>(parse(row, 9, 4)));
    r.actual.push_back(parse(row, 13, 10));
    r.estimate.push_back(parse(row, 23, 11));
    r.residual.push_back(parse(row, 34, 12));
  }
  return r;
}

// The raw component scores of the calibration years, one vector per component.
std::vector<std::vector<double>> calibration_scores(const std::string& file) {
  const std::vector<std::string> lines = split_records(file);
  const std::size_t k = (lines[1].size() - 5) / 8;
  std::vector<std::vector<double>> scores(k);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const int year = std::stoi(lines[i].substr(1, 4));
    if (year < kCalFirst || year > kCalLast) continue;
    for (std::size_t c = 0; c < k; ++c) scores[c].push_back(parse(lines[i], 5 + 8 * c, 8));
  }
  return scores;
}

struct CriterionCase {
  const char* name;
  const char* options;  // level, tails, cutoff option (with its value), criterion (with its cut-off)
};

void PrintTo(const CriterionCase& c, std::ostream* os) { *os << c.name; }

class RealModels : public ::testing::TestWithParam<CriterionCase> {};

TEST_P(RealModels, CanBeRecomputedFromWhatTheRunReports) {
  ScriptedIo d(answers_to_calibration(kCalFirst, kCalLast) + GetParam().options + "L\n\n\n\n");
  put_example_chronologies(d.dir());
  auto run = std::make_unique<lunvo::Run>();
  run->options.save = 'y';
  const std::optional<RunEnd> end = run_stages(d, *run, [&] { reconstruct(d.io, *run); });
  ASSERT_FALSE(end) << end->message << d.console();
  const ScreenResults& models = run->models;
  ASSERT_GE(models.model_count, 1) << d.listing();

  const std::string listing = d.listing();
  for (int m = 1; m <= models.model_count; ++m) {
    const int j = models.model_predictand[static_cast<std::size_t>(m - 1)];
    SCOPED_TRACE("predictand " + std::to_string(j));
    const std::size_t from = listing.find(fmt("(//t10,'Predictand ',i5/)", j));
    ASSERT_NE(from, std::string::npos);
    const Reported r = reported(listing.substr(from, listing.find("\n         Predictand ", from + 10) - from));
    ASSERT_GE(r.order, 1);
    ASSERT_EQ(r.years.size(), static_cast<std::size_t>(kCalLast - kCalFirst + 1));

    // The components are orthogonal over the calibration years, so each one's coefficient is
    // its own correlation with the predictand, and R-squared is the sum of their squares.
    const std::vector<std::vector<double>> scores =
        calibration_scores(d.dir().read("lunvoOSX_ind_pcscores_dep_var_" + std::to_string(j) + ".txt"));
    for (std::size_t a = 0; a < scores.size(); ++a) {
      for (std::size_t b = a + 1; b < scores.size(); ++b) EXPECT_NEAR(correlation(scores[a], scores[b]), 0.0, 0.002);
    }
    double sum_of_squares = 0;
    for (std::size_t s = 0; s < r.eigen.size(); ++s) {
      const double own = correlation(scores[static_cast<std::size_t>(r.eigen[s] - 1)], r.actual);
      EXPECT_NEAR(own, r.corr[s], 0.002) << "step " << s + 1;
      if (s < static_cast<std::size_t>(r.order)) sum_of_squares += own * own;
    }
    const double rsq = r.cum[static_cast<std::size_t>(r.order - 1)];
    EXPECT_NEAR(sum_of_squares, rsq, 0.003);
    EXPECT_NEAR(r.percent, 100 * rsq, 0.06);

    // R-squared is 1 - SSE / SST of the calibration estimates.
    double mean = 0;
    for (const double v : r.actual) mean += v / static_cast<double>(r.actual.size());
    double sse = 0, sst = 0;
    for (std::size_t t = 0; t < r.actual.size(); ++t) {
      sse += r.residual[t] * r.residual[t];
      sst += (r.actual[t] - mean) * (r.actual[t] - mean);
      EXPECT_NEAR(r.actual[t] - r.estimate[t], r.residual[t], 0.0015);
    }
    EXPECT_NEAR(1 - sse / sst, rsq, 0.002);

    // Over the calibration years the reconstruction is the calibration estimate.
    const int row0 = kCalFirst - run->x.first_year;
    for (std::size_t t = 0; t < r.years.size(); ++t) {
      EXPECT_NEAR(models.recon(row0 + 1 + static_cast<int>(t), m), r.estimate[t], 0.0005) << r.years[t];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Criteria, RealModels,
    ::testing::Values(CriterionCase{"TStatisticEigenvalueOne", "0.05\n2\n1\n1\n2\n"},
                      CriterionCase{"ProbabilityCumulativePercent", "0.1\n1\n+\n2\n90\n2\n0.05\n"},
                      CriterionCase{"MaximumAdjustedRsqPvp", "1.0\n2\n3\n3\n"},
                      CriterionCase{"MinimumAicAllComponents", "1.0\n2\n4\n4\n"}),
    [](const ::testing::TestParamInfo<CriterionCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace lunvo::testing
