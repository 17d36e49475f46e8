#include "stats/armodl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "support/float_match.h"
#include "common/files.h"
#include "support/scripted_io.h"

namespace lunvo {
namespace {

using testing::Opened;
using testing::ScriptedIo;
using testing::stop_of;

// A reproducible AR(2) series x(t) = phi1 x(t-1) + phi2 x(t-2) + e(t) + 10, e uniform on
// [-0.5, 0.5), after 100 years of burn-in. All in 32-bit reals.
std::vector<float> ar_series(int n, float phi1, float phi2, std::uint64_t seed) {
  std::uint64_t s = seed;
  auto uniform = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(s >> 40) / 16777216.0f;
  };
  float x1 = 0.0f, x2 = 0.0f;
  std::vector<float> out;
  for (int t = 0; t < n + 100; ++t) {
    const float e = uniform() - 0.5f;
    const float x = phi1 * x1 + phi2 * x2 + e;
    x2 = x1;
    x1 = x;
    if (t >= 100) out.push_back(x + 10.0f);
  }
  return out;
}

// Scratch vectors of the program's size.
struct Scratch {
  std::vector<float> a = std::vector<float>(MAX_PREDICTOR_YEARS);
  std::vector<float> b = std::vector<float>(MAX_PREDICTOR_YEARS);
  std::vector<float> c = std::vector<float>(MAX_PREDICTOR_YEARS);
  ArScratch view() { return ArScratch{a, b, c}; }
};

struct Fitted {
  ArFit fit;
  std::vector<float> coef;
};

Fitted fit(std::vector<float> x, int max_order) {
  Scratch scratch;
  std::vector<float> coef(static_cast<std::size_t>(max_order), 0.0f);
  const ArFit f = memcof(x, max_order, coef, scratch.view());
  return {f, coef};
}

// ---------------------------------------------------------------------------------------------
// memcof against an independent Burg fit.
//
// The reference numbers were computed once, offline, with R 4.2 from the same generated series
// written out with nine significant digits: ar.burg(x, aic = FALSE, order.max = p,
// var.method = 1, demean = TRUE) for the coefficients (double precision); the error variance
// of order k as var0 * prod(1 - partialacf[1..k]^2), var0 = mean((x - mean(x))^2), from which
// RSQ = 1 - var_k / var0 and the corrected criterion
//   A0 = n ln var0 + 2,  Ak = n ln var_k + 2(k+1) + 2(k+1)(k+2) / (n-k-2).
// The corrected criteria of the AR(2) series at orders 0..10 are
//   -428.93 -449.96 -495.70 -493.63 -492.38 -491.68 -489.81 -489.66 -494.51 -492.99 -495.93:
// the search stops at the first rise (order 3), although A10 is lower than A2.
// White noise: A0 = -143.83, A1 = -142.00, A2 = -141.27: candidate 1, which is worse than A0.

struct BurgCase {
  const char* name;
  std::vector<float> series;
  int max_order;
  int order;
  std::vector<double> coef;
  double rsq;
  double aic;
};

TEST(Memcof, MatchesAnIndependentBurgFitAndChoosesTheOrderByTheFirstRise) {
  const std::vector<BurgCase> cases = {
      {"AR(1) phi 0.6", ar_series(200, 0.6f, 0.0f, 11), 10, 1, {0.617156707}, 0.380882401,
       -502.146488},
      {"AR(2) phi 0.5 -0.4", ar_series(200, 0.5f, -0.4f, 22), 10, 2, {0.482476837, -0.461069435},
       0.298449771, -495.695335},
      {"AR(2) fitted up to order 1", ar_series(200, 0.5f, -0.4f, 22), 1, 1, {0.330221703},
       0.109046373, -449.956894},
      {"white noise", ar_series(60, 0.0f, 0.0f, 33), 10, 0, {}, 0.0, -143.832135},
  };
  for (const BurgCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Fitted r = fit(c.series, c.max_order);
    ASSERT_EQ(r.fit.order, c.order);
    // A 32-bit sum of n = 200 terms is good to about n * 6e-8 = 1.2e-5 relative (observed:
    // 2e-7); the criterion n ln var turns that into n * 1.2e-5 = 2.4e-3 (observed: 9e-5).
    for (int i = 0; i < c.order; ++i) EXPECT_FLOAT_ABS(r.coef[i], c.coef[i], 1.2e-5);
    EXPECT_FLOAT_ABS(r.fit.rsq, c.rsq, 1.2e-5);
    EXPECT_FLOAT_ABS(r.fit.aic, c.aic, 2.4e-3);
  }
}

// Short and degenerate estimation periods: the search stops where fewer than three residual
// years remain or the numbers stop being finite; no NaN comes out.
TEST(Memcof, DegeneratePeriodsGiveFiniteLowOrders) {
  struct Case {
    const char* name;
    std::vector<float> x;
    int order;
    float rsq;
  };
  std::vector<float> alternating;
  for (int i = 0; i < 20; ++i) alternating.push_back(i % 2 == 0 ? 6.0f : 4.0f);
  const std::vector<Case> cases = {
      {"one year", {3.0f}, 0, 0.0f},
      {"two years", {3.0f, 5.0f}, 0, 0.0f},
      {"three years", {3.0f, 5.0f, 4.0f}, 0, 0.0f},
      {"constant", std::vector<float>(20, 0.1f), 0, 0.0f},
      // A perfect order-1 fit: phi = -1, no error left, and order 2 has nothing to divide.
      {"alternating", alternating, 1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fitted r = fit(c.x, 10);
    EXPECT_EQ(r.fit.order, c.order);
    EXPECT_FLOAT_EXACT(r.fit.rsq, c.rsq);
    EXPECT_FALSE(std::isnan(r.fit.aic));
  }
  EXPECT_FLOAT_EXACT(fit(alternating, 10).coef[0], -1.0f);

  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE("AR(1) of " + std::to_string(n) + " years");
    const Fitted r = fit(ar_series(n, 0.9f, 0.0f, 44), 10);
    EXPECT_LE(r.fit.order, std::max(0, n - 3));
    EXPECT_TRUE(std::isfinite(r.fit.rsq));
    EXPECT_FALSE(std::isnan(r.fit.aic));  // one year has no variance: n ln 0 + 2
    for (int i = 0; i < r.fit.order; ++i) EXPECT_TRUE(std::isfinite(r.coef[i]));
  }
}

// ---------------------------------------------------------------------------------------------
// Backcasts and prewhitening on hand-worked numbers (all exact in binary).

Io& quiet_io() {
  static ScriptedIo quiet("", Opened::kNothing);
  return quiet.io;
}

TEST(Bckcst, BackcastsTheNearestYearFirst) {
  // phi = 0.5, 0.25 on 1, -1, 2, -2: buf(2) = 0.5*1 + 0.25*(-1) = 0.25,
  // buf(1) = 0.5*0.25 + 0.25*1 = 0.375.
  const std::vector<float> phi = {0.5f, 0.25f};
  std::vector<float> buf = {1.0f, -1.0f, 2.0f, -2.0f, 9.0f, 9.0f, 9.0f};
  bckcst(quiet_io(), {buf, 6}, 4, {phi, 2}, 2);
  EXPECT_EQ(buf, (std::vector<float>{0.375f, 0.25f, 1.0f, -1.0f, 2.0f, -2.0f, 9.0f}));

  // One value under an order-2 model: nothing after it counts (not the stale 9 behind it).
  std::vector<float> one = {1.0f, 9.0f, 9.0f, 9.0f};
  bckcst(quiet_io(), {one, 4}, 1, {phi, 2}, 2);
  EXPECT_EQ(one, (std::vector<float>{0.5f, 0.5f, 1.0f, 9.0f}));

  // Order 0 leaves the buffer alone, whatever the room.
  std::vector<float> same = {1.0f, 2.0f};
  bckcst(quiet_io(), {same, 0}, 2, {{}, 0}, 0);
  EXPECT_EQ(same, (std::vector<float>{1.0f, 2.0f}));
}

TEST(Albino, ResidualsUseTheBackcastsAndKeepTheSeriesMean) {
  struct Case {
    const char* name;
    std::vector<float> phi;
    std::vector<float> expected;
  };
  // The series 11, 9, 12, 8 has mean 10; centred 1, -1, 2, -2.
  const std::vector<Case> cases = {
      // Backcast 0.5; residuals 1 - 0.25, -1 - 0.5, 2 + 0.5, -2 - 1; mean added back.
      {"order 1", {0.5f}, {10.75f, 8.5f, 12.5f, 7.0f}},
      // Backcasts 0.375, 0.25 (above); residuals 1 - (0.125 + 0.09375), -1 - (0.5 + 0.0625),
      // 2 - (-0.5 + 0.25), -2 - (1 - 0.25).
      {"order 2", {0.5f, 0.25f}, {10.78125f, 8.4375f, 12.25f, 7.25f}},
      {"order 0", {}, {11.0f, 9.0f, 12.0f, 8.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> x = {11.0f, 9.0f, 12.0f, 8.0f};
    std::vector<float> buf(10, 0.0f);
    albino(quiet_io(), x, {buf, 10}, {c.phi, static_cast<int>(c.phi.size())});
    EXPECT_EQ(x, c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// armodl

struct ArRun {
  Matrix x;
  Matrix table = Matrix(AR_TABLE_ROWS, 4);
  Scratch scratch;
  ArData data;
  ArRun(int ld, const std::vector<std::vector<float>>& columns, int first_year) : x(ld, 4) {
    for (std::size_t j = 0; j < columns.size(); ++j)
      for (std::size_t i = 0; i < columns[j].size(); ++i)
        x(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = columns[j][i];
    data = ArData{x.view(), static_cast<int>(columns[0].size()), static_cast<int>(columns.size()),
                  first_year};
  }
  void run(Io& io, ArPeriod period) { armodl(io, data, table.view(), period, scratch.view(), MAX_AR_ORDER); }
  std::vector<float> column(int j) {
    return std::vector<float>(x.col(j), x.col(j) + data.years);
  }
};

TEST(Armodl, FillsTheTableAndPrewhitensAroundTheFitMean) {
  // Column 1 an AR(1) series, column 2 white noise; the models are fitted over 1911..1990 of
  // 1901..2000.
  const std::vector<float> ar = ar_series(100, 0.6f, 0.0f, 55);
  const std::vector<float> wn = ar_series(100, 0.0f, 0.0f, 66);
  ArRun r(MAX_PREDICTOR_YEARS, {ar, wn}, 1901);
  r.run(quiet_io(), {1911, 80});

  const auto fit_mean = [](const std::vector<float>& v) {
    float s = 0.0f;
    for (int i = 10; i < 90; ++i) s += v[static_cast<std::size_t>(i)];
    return s / 80.0f;
  };
  const float mu1 = fit_mean(ar);
  const float mu2 = fit_mean(wn);
  EXPECT_FLOAT_EXACT(r.table(12, 1), mu1);
  EXPECT_FLOAT_EXACT(r.table(12, 2), mu2);
  EXPECT_FLOAT_EXACT(r.table(11, 1), 1.0f);
  EXPECT_FLOAT_EXACT(r.table(11, 2), 0.0f);

  // The order-0 column comes out as its values minus the fit mean.
  const std::vector<float> w2 = r.column(2);
  for (int i = 0; i < 100; ++i) EXPECT_FLOAT_ABS(w2[i], static_cast<double>(wn[i]) - mu2, 1e-5);

  // The AR(1) column: residuals of the centred series (the backcast standing in for year 0)
  // plus the mean over all years minus the fit mean, worked in double.
  const double phi = r.table(1, 1);
  double all = 0.0;
  for (float v : ar) all += static_cast<double>(v) - mu1;
  all /= 100.0;
  std::vector<double> c(100);
  for (int i = 0; i < 100; ++i) c[i] = static_cast<double>(ar[i]) - mu1 - all;
  const std::vector<float> w1 = r.column(1);
  EXPECT_FLOAT_ABS(w1[0], c[0] - phi * (phi * c[0]) + all, 1e-5);
  for (int i = 1; i < 100; ++i) EXPECT_FLOAT_ABS(w1[i], c[i] - phi * c[i - 1] + all, 1e-5);
}

// The table rows too: a series without variance over the period (constant, or a single year)
// has order 0 and the criterion n ln 0 + 2, printed by the rule for infinities; nothing prints
// as "NaN".
TEST(Armodl, DegeneratePeriodsLeaveFiniteColumns) {
  std::vector<float> alternating;
  for (int i = 0; i < 20; ++i) alternating.push_back(i % 2 == 0 ? 6.0f : 4.0f);
  for (int length : {1, 2, 3, 5, 20}) {
    SCOPED_TRACE(std::to_string(length) + " years");
    ScriptedIo l("", Opened::kListingOnly);
    ArRun r(MAX_PREDICTAND_YEARS,
            {std::vector<float>(20, 0.1f), alternating, ar_series(20, 0.9f, 0.0f, 44)}, 1900);
    r.run(l.io, {1900, length});
    for (int j = 1; j <= 3; ++j) {
      EXPECT_LE(r.table(11, j), std::max(0, length - 3));
      for (float v : r.column(j)) EXPECT_TRUE(std::isfinite(v)) << "column " << j;
    }
    const std::vector<std::string> lines = l.listing_lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "            1       0   0.000     -Inf");
    if (length == 1) {
      EXPECT_EQ(lines[3], "            3       0   0.000     -Inf");
    }
    EXPECT_EQ(l.listing().find("NaN"), std::string::npos) << l.listing();
  }
}

// ---------------------------------------------------------------------------------------------
// The listing lines and the stops.

TEST(ArTable, RowsBreakWhereTheLayoutSays) {
  const std::vector<float> coef = {0.5f, -0.25f, 0.125f, 0.75f, -0.5f, 0.25f, 0.375f, -0.125f,
                                   0.625f, 0.875f};
  struct Case {
    int order;
    std::vector<std::string> lines;
  };
  const std::string lead = "         ";  // to column 10
  const std::vector<Case> cases = {
      {0, {lead + "   3       0   0.000  -143.83"}},
      {1, {lead + "   3       1   0.500  -143.83   0.500"}},
      // Six coefficients fill the first line; the slash still ends it and starts an empty one.
      {6, {lead + "   3       6   0.500  -143.83   0.500 -0.250  0.125  0.750 -0.500  0.250", ""}},
      {10,
       {lead + "   3      10   0.500  -143.83   0.500 -0.250  0.125  0.750 -0.500  0.250",
        std::string(44, ' ') + "  0.375 -0.125  0.625  0.875"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order));
    ScriptedIo l("", Opened::kListingOnly);
    ar_table_row(l.io, 3, ArFit{c.order, c.order == 0 ? 0.0f : 0.5f, -143.83f}, coef);
    EXPECT_EQ(l.listing_lines(), c.lines);
  }
}

TEST(Armodl, ListsEveryFitBeforeTheBackcastRoomRunsOut) {
  // A predictand-sized matrix (200 rows): 199 years of an order-1 series fit with their
  // backcast, 200 do not.
  for (int years : {199, 200}) {
    SCOPED_TRACE(std::to_string(years) + " years");
    ScriptedIo l("\n", Opened::kListingOnly);
    ArRun r(MAX_PREDICTAND_YEARS, {ar_series(years, 0.6f, 0.0f, 11), ar_series(years, 0.0f, 0.0f, 77)},
            1801);
    const std::string heading =
        "         Series   Order   RSQ     AIC    Autoregressive Coeffs: Order AR(1)-AR(ip)";
    if (years == 199) {
      r.run(l.io, {1801, years});
      EXPECT_EQ(l.console(), "");
    } else {
      const std::optional<RunEnd> end = stop_of([&] { r.run(l.io, {1801, years}); });
      EXPECT_TRUE(end) << "no stop";
      if (end) {
        EXPECT_EQ(end->status, kStatusFailed);
        EXPECT_EQ(end->message, "");
      }
      EXPECT_EQ(l.console(), "\n *** no room in array for backcasts ***\n");
      EXPECT_EQ(l.input().peek(), std::char_traits<char>::eof());  // the pause took its line
    }
    const std::vector<std::string> lines = l.listing_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], heading);
    EXPECT_EQ(lines[1].substr(0, 21), "            1       1");
    EXPECT_EQ(lines[2].substr(0, 21), "            2       0");
  }
}

TEST(Armodl, StopsOnAnEstimationPeriodOutsideTheData) {
  struct Case {
    int first, length;
    std::string years;
  };
  // The data cover 1900..1919.
  const std::vector<Case> cases = {
      {1899, 10, "1899 - 1908"},  // starts before the first year
      {1915, 6, "1915 - 1920"},   // ends after the last
      {1925, 5, "1925 - 1929"},   // wholly after
      {1905, 0, "1905 - 1904"},   // no years
      {1905, -3, "1905 - 1901"},  // last year before the first
  };
  const std::vector<float> x = ar_series(20, 0.6f, 0.0f, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.years);
    ScriptedIo l("", Opened::kListingOnly);
    ArRun r(MAX_PREDICTAND_YEARS, {x}, 1900);
    const std::optional<RunEnd> end = stop_of([&] { r.run(l.io, {c.first, c.length}); });
    EXPECT_TRUE(end) << "no stop";
    if (end) {
      EXPECT_EQ(end->status, kStatusFailed);
    }
    const std::string text = "*** AR estimation period " + c.years + " is not within the data years 1900 - 1919";
    EXPECT_EQ(l.console(), "\n " + text + "\n");
    EXPECT_EQ(l.listing_lines(), (std::vector<std::string>{"", "         " + text}));
    EXPECT_EQ(r.column(1), x);
  }
}

}  // namespace
}  // namespace lunvo
