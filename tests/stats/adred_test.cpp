#include "stats/adred.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/float_match.h"
#include "support/scripted_io.h"

namespace lunvo {
namespace {

// An Io that nothing is asked of.
struct Quiet : testing::ScriptedIo {
  Quiet() : ScriptedIo("", testing::Opened::kNothing) {}
};

// A reproducible AR(1) series around 10 with uniform innovations, in 32-bit reals.
std::vector<float> ar1_series(int n, float phi, std::uint64_t seed) {
  std::uint64_t s = seed;
  float x = 0.0f;
  std::vector<float> out;
  for (int t = 0; t < n + 100; ++t) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    x = phi * x + (static_cast<float>(s >> 40) / 16777216.0f - 0.5f);
    if (t >= 100) out.push_back(x + 10.0f);
  }
  return out;
}

TEST(Adred, ImpulseResponseOfOrderOne) {
  Quiet q;
  std::vector<float> x(10, 0.0f);
  x[3] = 1.0f;  // position 4
  std::vector<float> buf(20, 0.0f);
  const std::vector<float> phi = {0.5f};
  adred(q.io, x, {buf, 20}, {phi, 1}, 0.0f, 1, 3);
  EXPECT_EQ(x, (std::vector<float>{0, 0, 0, 1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f}));
}

// Order 0 shows the mean that is removed: the result is x - M + level. The index range is
// clipped to the series; with nothing left the mean of all values is removed.
TEST(Adred, OrderZeroShiftsByTheMeanOfTheClippedRange) {
  struct Case {
    int first, last;
    float removed;
  };
  const std::vector<Case> cases = {
      {2, 3, 2.5f},    // inside
      {-5, 2, 1.5f},   // starts before position 1: 1..2
      {7, 20, 7.5f},   // ends after position n: 7..8
      {20, 30, 4.5f},  // wholly after: all values
      {0, 0, 4.5f},    // wholly before: all values
      {5, 2, 4.5f},    // empty: all values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    Quiet q;
    std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> buf(8, 0.0f);
    adred(q.io, x, {buf, 8}, {{}, 0}, 100.0f, c.first, c.last);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EXACT(x[i], static_cast<float>(i + 1) - c.removed + 100.0f);
  }
}

TEST(Commie, IsAdredOverTheWholeSeriesAroundItsOwnMean) {
  Quiet q;
  const std::vector<float> white = ar1_series(50, 0.0f, 5);
  const std::vector<float> phi = {0.4f, -0.2f};
  float sum = 0.0f;
  for (float v : white) sum += v;
  const float mean = sum / 50.0f;

  std::vector<float> a = white, b = white, buf(60, 0.0f);
  commie(q.io, a, {buf, 60}, {phi, 2});
  adred(q.io, b, {buf, 60}, {phi, 2}, mean, 1, 50);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, white);
}

// The program's path: armodl prewhitens over an estimation period, adred restores with the
// table's model and fit mean over the rows of that period. Once the backcast years have decayed
// the series comes back, shifted by the constant that the removed white mean carries through
// the filter.
TEST(Adred, RestoresWhatPrewhiteningRemoved) {
  Quiet q;
  const int years = 300;
  const std::vector<float> x = ar1_series(years, 0.6f, 9);
  Matrix data(MAX_PREDICTOR_YEARS, 1);
  for (int i = 1; i <= years; ++i) data(i, 1) = x[static_cast<std::size_t>(i - 1)];
  Matrix table(AR_TABLE_ROWS, 1);
  std::vector<float> s1(MAX_PREDICTOR_YEARS), s2(MAX_PREDICTOR_YEARS), s3(MAX_PREDICTOR_YEARS);
  // Rows 51..250 are the years 1751..1950 of 1701..2000.
  armodl(q.io, ArData{data.view(), years, 1, 1701}, table.view(), ArPeriod{1751, 200},
         ArScratch{s1, s2, s3}, MAX_AR_ORDER);
  ASSERT_EQ(table(11, 1), 1.0f);
  const double phi = table(1, 1);
  const double mu = table(12, 1);

  std::vector<float> w(data.col(1), data.col(1) + years);
  double m1 = 0.0;  // mean of all years after the fit mean came off
  for (float v : x) m1 += static_cast<double>(v) - mu;
  m1 /= years;
  double m2 = 0.0;  // mean of the white series over the estimation period
  for (int i = 50; i < 250; ++i) m2 += w[static_cast<std::size_t>(i)];
  m2 /= 200.0;
  const double shift = (m1 - m2) / (1.0 - phi) - m1;

  const float phis[1] = {table(1, 1)};
  adred(q.io, w, {s1, MAX_PREDICTOR_YEARS}, {phis, 1}, table(12, 1), 51, 250);
  for (int i = 40; i < years; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_FLOAT_ABS(w[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)] + shift, 1e-4);
  }
}

}  // namespace
}  // namespace lunvo
