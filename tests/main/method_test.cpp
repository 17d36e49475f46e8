// Orthogonal spatial regression: the back-transformation of modelled component scores, and a
// run on the shipped example's real chronologies whose loadings, scores and backtransformed
// reconstructions are checked by multiplying back what it printed.
#include "main/method.h"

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

// More predictands than the predictor matrix has columns; component 2 has no model.
TEST(BackTransform, EveryPredictandFromTheModelledComponentsOnly) {
  auto run = std::make_unique<lunvo::Run>();
  const int ny = MAX_PREDICTORS + 2;
  run->x.years = 3;
  run->components.predictands = ny;
  run->models.model_count = 2;
  run->models.model_predictand[0] = 1;
  run->models.model_predictand[1] = 3;
  const float score1[] = {1.0f, 2.0f, 3.0f};
  const float score2[] = {4.0f, 0.0f, -4.0f};
  for (int i = 1; i <= 3; ++i) {
    run->models.recon(i, 1) = score1[i - 1];
    run->models.recon(i, 2) = score2[i - 1];
  }
  for (int j = 1; j <= ny; ++j) {
    run->y_eigen(j, 1) = 0.5f;
    run->y_eigen(j, 2) = 100.0f;
    run->y_eigen(j, 3) = -0.25f;
    run->components.means[static_cast<std::size_t>(j - 1)] = static_cast<float>(j);
    run->components.sds[static_cast<std::size_t>(j - 1)] = 2.0f;
  }
  back_transform(*run);
  // 2 * (0.5 * score1 - 0.25 * score2) + mean: -1, 2, 5 above the mean.
  for (const int j : {1, MAX_PREDICTORS, ny}) {
    SCOPED_TRACE(j);
    const float mean = static_cast<float>(j);
    EXPECT_EQ(run->back(1, j), mean - 1.0f);
    EXPECT_EQ(run->back(2, j), mean + 2.0f);
    EXPECT_EQ(run->back(3, j), mean + 5.0f);
    EXPECT_EQ(run->back(4, j), 0.0f);
  }
  EXPECT_EQ(run->back(1, ny + 1), 0.0f);
}

// --- A real-chronology run with every component retained -----------------------------------

constexpr int kPredictands = 3;
constexpr int kCalFirst = 1900;
constexpr int kCalLast = 1980;
constexpr double kHalfDigit = 0.0005;  // the error of a value printed with three decimals

// Rows of numbers after `skip` heading records, each row split into fields of `width` after a
// leading field of `lead` characters (the record's number or year, returned first).
std::vector<std::vector<double>> table_of(const std::string& file, std::size_t skip, std::size_t lead,
                                          std::size_t width) {
  std::vector<std::vector<double>> rows;
  const std::vector<std::string> lines = split_records(file);
  for (std::size_t r = skip; r < lines.size(); ++r) {
    const std::string& line = lines[r];
    std::vector<double> row{std::stod(line.substr(0, lead))};
    for (std::size_t at = lead; at + width <= line.size(); at += width) row.push_back(std::stod(line.substr(at, width)));
    rows.push_back(row);
  }
  return rows;
}

// The worst of many comparisons, each against its own tolerance, reported once.
struct Worst {
  double excess = -1.0;  // largest |actual - expected| - tolerance seen
  std::string where;
  void see(double actual, double expected, double tolerance, const std::string& what) {
    const double e = std::abs(actual - expected) - tolerance;
    if (e > excess) {
      excess = e;
      where = what + ": " + std::to_string(actual) + " against " + std::to_string(expected);
    }
  }
};

TEST(SpatialRegression, PrintedLoadingsScoresAndReconstructionsMultiplyBack) {
  // Save the files; method 2, all eigenvectors; then every predictor, the predictor components
  // by Eigenvalue-1, minimum AIC, short output, and a Return at the pause after each of the
  // three models.
  ScriptedIo d(answers_to_calibration(kCalFirst, kCalLast) + "2\n4\n1.0\n2\n1\n4\nS\n\n\n\n");
  put_example_chronologies(d.dir());
  auto run = std::make_unique<lunvo::Run>();
  run->options.save = 'y';
  const std::optional<RunEnd> end = run_stages(d, *run, [&] { choose_method(d.io, *run); });
  ASSERT_FALSE(end) << end->message << d.console();
  const int ny = kPredictands;
  ASSERT_EQ(run->y.vars, ny);
  EXPECT_NE(d.console().find("\n Predictand eigenvectors have been retained:   3\n"), std::string::npos);

  // Loadings: 3 by 3 after the title and the heading; a row is the predictand's number,
  // longitude and latitude (19 characters in all), then its loadings.
  const std::vector<std::vector<double>> loadings = table_of(d.dir().read("lunvoOSX_dep_eigenloadings.txt"), 2, 19, 8);
  ASSERT_EQ(loadings.size(), static_cast<std::size_t>(ny));
  const auto load = [&](int j, int k) { return loadings[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(k)]; };
  Worst orthonormal;
  for (int a = 1; a <= ny; ++a) {
    for (int b = a; b <= ny; ++b) {
      double dot = 0, slack = 0;
      for (int j = 1; j <= ny; ++j) {
        dot += load(j, a) * load(j, b);
        slack += kHalfDigit * (std::abs(load(j, a)) + std::abs(load(j, b))) + kHalfDigit * kHalfDigit;
      }
      orthonormal.see(dot, a == b ? 1.0 : 0.0, slack + 1e-6, std::to_string(a) + " x " + std::to_string(b));
    }
  }
  EXPECT_LE(orthonormal.excess, 0.0) << orthonormal.where;

  // The predictands in calibration z-scores (divisor n), worked here from the prepared copy.
  const int row0 = kCalFirst - run->y.first_year;
  const int n = kCalLast - kCalFirst + 1;
  std::vector<double> mean(ny), sd(ny);
  for (int j = 1; j <= ny; ++j) {
    double s = 0, ss = 0;
    for (int t = 1; t <= n; ++t) s += run->prep_y(row0 + t, j);
    mean[j - 1] = s / n;
    for (int t = 1; t <= n; ++t) ss += (run->prep_y(row0 + t, j) - mean[j - 1]) * (run->prep_y(row0 + t, j) - mean[j - 1]);
    sd[j - 1] = std::sqrt(ss / n);
  }

  // Every score times the loadings gives the standardised predictands back.
  const std::vector<std::vector<double>> scores = table_of(d.dir().read("lunvoOSX_dep_pcscores.txt"), 2, 5, 8);
  ASSERT_EQ(scores.size(), static_cast<std::size_t>(run->y.years));
  Worst standardised;
  for (const std::vector<double>& row : scores) {
    const int i = static_cast<int>(row[0]) - run->y.first_year + 1;
    for (int j = 1; j <= ny; ++j) {
      double z = 0, slack = 0;
      for (int k = 1; k <= ny; ++k) {
        z += load(j, k) * row[static_cast<std::size_t>(k)];
        slack += kHalfDigit * (std::abs(row[static_cast<std::size_t>(k)]) + std::abs(load(j, k))) + kHalfDigit * kHalfDigit;
      }
      const double actual = (run->prep_y(i, j) - mean[j - 1]) / sd[j - 1];
      standardised.see(z, actual, slack + 1e-4, "year " + std::to_string(row[0]) + " predictand " + std::to_string(j));
    }
  }
  EXPECT_LE(standardised.excess, 0.0) << standardised.where;

  // The backtransformed reconstructions: the modelled scores times the loadings of their
  // components, in the predictand's calibration units.
  const std::vector<std::string> recons = split_records(d.dir().read("lunvoOSX_npw_dep_eigrecs.txt"));
  ASSERT_GE(recons.size(), 2u);
  std::vector<int> component;  // the component of each model, from the heading " year" + i9 each
  for (std::size_t at = 5; at + 9 <= recons[1].size(); at += 9) component.push_back(std::stoi(recons[1].substr(at, 9)));
  ASSERT_EQ(static_cast<int>(component.size()), run->models.model_count);
  const std::vector<std::vector<double>> modelled = table_of(d.dir().read("lunvoOSX_npw_dep_eigrecs.txt"), 2, 5, 9);
  ASSERT_EQ(modelled.size(), static_cast<std::size_t>(run->x.years));
  Worst backtransformed;
  for (const std::vector<double>& row : modelled) {
    const int i = static_cast<int>(row[0]) - run->x.first_year + 1;
    for (int j = 1; j <= ny; ++j) {
      double sum = 0, slack = 0;
      for (std::size_t m = 0; m < component.size(); ++m) {
        const double l = load(j, component[m]);
        sum += l * row[m + 1];
        slack += kHalfDigit * (std::abs(row[m + 1]) + std::abs(l)) + kHalfDigit * kHalfDigit;
      }
      backtransformed.see(run->back(i, j), mean[j - 1] + sd[j - 1] * sum, sd[j - 1] * slack + 1e-4,
                          "year " + std::to_string(row[0]) + " predictand " + std::to_string(j));
    }
  }
  EXPECT_LE(backtransformed.excess, 0.0) << backtransformed.where;
}

}  // namespace
}  // namespace lunvo::testing
