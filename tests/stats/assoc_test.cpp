// Association statistics: Pearson, biweight and robust correlation, Spearman, Kendall, Welch.
#include "stats/assoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "stats/moment.h"
#include "support/float_match.h"

namespace lunvo {
namespace {

using V = std::vector<float>;

// Twelve years of a ring-width index and a climate series, without ties.
const V kX{0.82f, 1.15f, 0.97f, 1.31f, 0.64f, 1.08f, 0.91f, 1.22f, 1.40f, 0.77f, 1.03f, 0.88f};
const V kY{1.9f, 2.6f, 2.1f, 2.8f, 1.2f, 2.5f, 1.7f, 2.4f, 3.1f, 1.5f, 2.0f, 2.2f};
// Ten pairs with ties in both series (x: one pair and one triple; y: two pairs).
const V kXt{1, 2, 2, 3, 4, 4, 4, 5, 6, 7};
const V kYt{2, 1, 3, 3, 5, 4, 6, 6, 8, 7};
// Zero-heavy precipitation: more than half the values are 0, so the MAD is 0.
const V kRain{0, 0, 0, 0, 0, 0, 0, 1.2f, 3.4f, 0, 0.6f, 0};
const V kRainProxy{0.1f, 0.3f, 0.2f, 0.0f, 0.4f, 0.2f, 0.1f, 1.5f, 2.9f, 0.3f, 0.8f, 0.2f};

std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

// Reference values marked "R" were computed once with R 4.x (cor, lm, sd, t.test); those
// marked "double" by evaluating the documented algorithm in double precision with python3.
// Twelve-value 32-bit sums leave a few units in the sixth decimal.

TEST(Pearsn, MatchesR) {
  const Line l = pearsn(kX, kY);
  EXPECT_FLOAT_ABS(l.r, 0.9419676852, 2e-6);   // R cor
  EXPECT_FLOAT_ABS(l.b, 2.2758378663, 1e-5);   // R lm slope
  EXPECT_FLOAT_ABS(l.a, -0.1433087676, 1e-5);  // R lm intercept
}

TEST(Pearsn, ExactLine) {
  const Line l = pearsn(V{1, 2, 3, 4, 5}, V{3, 5, 7, 9, 11});
  EXPECT_FLOAT_ULPS(l.r, 1.0f, 1);
  EXPECT_FLOAT_ULPS(l.b, 2.0f, 2);
  EXPECT_FLOAT_ABS(l.a, 1.0, 2e-6);
}

struct Biwgt : ::testing::Test {
  Biweight run(V x, float k = kBiweightTuning) {
    work.assign(x.size(), -1.0f);
    sorted = x;
    const Biweight b = biwgt(sorted, work, k);
    return b;
  }
  V sorted, work;
};

TEST_F(Biwgt, IteratesForSixOrMoreValues) {
  const Biweight b = run(kX);
  // double: location 1.01370798, scale 0.238818827 after 2 rounds (steps 0.0137, 4.9e-6).
  EXPECT_EQ(b.iterations, 2);
  EXPECT_FLOAT_ABS(b.location, 1.0137079808, 2e-6);
  EXPECT_FLOAT_ABS(b.scale, 0.2388188266, 2e-6);
  EXPECT_FLOAT_ABS(b.std_error, 0.0689410569, 1e-6);
  EXPECT_FLOAT_ABS(b.var_ratio, 0.9083826932, 1e-5);
  EXPECT_EQ(b.message, padded(""));
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  EXPECT_TRUE(std::is_sorted(work.begin(), work.end()));
  EXPECT_FLOAT_ABS(work[0], 0.03, 1e-6);  // |1.03 - median 1.0|, the smallest deviation
}

TEST_F(Biwgt, FiveValuesGiveMedianAndOneAndAHalfMad) {
  // Sorted 1 2 4 5 10: median 4; deviations 0 1 2 3 6: MAD 2.
  const Biweight b = run({5, 1, 4, 2, 10});
  EXPECT_EQ(b.iterations, 0);
  EXPECT_FLOAT_EXACT(b.location, 4.0f);
  EXPECT_FLOAT_EXACT(b.scale, 3.0f);
  EXPECT_FLOAT_EXACT(b.std_error, 3.0f / std::sqrt(5.0f));
  EXPECT_EQ(work, (V{0, 1, 2, 3, 6}));
}

TEST_F(Biwgt, EvenCountTakesTheMiddlePairs) {
  // Median (3 + 4)/2, MAD (1.5 + 1.5)/2; the symmetric sample leaves the location where it
  // started after one round.
  const Biweight b = run({6, 1, 5, 2, 4, 3});
  EXPECT_EQ(work, (V{0.5f, 0.5f, 1.5f, 1.5f, 2.5f, 2.5f}));
  EXPECT_EQ(b.iterations, 1);
  EXPECT_FLOAT_EXACT(b.location, 3.5f);
}

TEST_F(Biwgt, ZeroMadFallsBackToTheClassicalDeviation) {
  run(kX);  // a call that forms a scale first: nothing of it may carry over
  const Biweight b = run(kRain);
  EXPECT_EQ(b.message, padded("FATAL ERROR: MAD .LE. 0"));
  EXPECT_FLOAT_EXACT(b.location, 0.0f);
  EXPECT_FLOAT_ABS(b.scale, 1.004836788, 1e-6);  // R sd(), divisor n - 1
  EXPECT_EQ(b.iterations, 0);
}

TEST_F(Biwgt, TooFewValues) {
  Biweight b = run({});
  EXPECT_EQ(b.message, padded("FATAL ERROR: N IS ZERO OR NEGATIVE"));
  EXPECT_FLOAT_EXACT(b.location, -999.0f);
  EXPECT_TRUE(std::isnan(b.scale));
  b = run({2.5f});
  EXPECT_EQ(b.message, padded("WARNING ERROR: N = 1, NO MEAN OR VARIANCE COMPUTED"));
  EXPECT_FLOAT_EXACT(b.location, 2.5f);
  EXPECT_FLOAT_EXACT(b.var_ratio, -999.0f);
  EXPECT_TRUE(std::isnan(b.scale));  // no classical deviation of one value
  EXPECT_EQ(b.iterations, 0);
}

TEST_F(Biwgt, NotANumberEndsTheIteration) {
  Biweight b = run(kX, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(b.iterations, 1);
  EXPECT_TRUE(std::isnan(b.location));
  V x = kX;
  x[4] = std::numeric_limits<float>::quiet_NaN();
  b = run(x);
  EXPECT_GE(b.iterations, 1);
  EXPECT_LE(b.iterations, kBiweightMaxRounds);
}

TEST_F(Biwgt, LocationIterationStopsAfterAHundredRounds) {
  // With this small tuning constant the location steps back and forth between about 2.00
  // and 2.10 and never settles within 0.001.
  const Biweight b = run({1.5f, 2, 1.5f, 2, 5, 1.5f, 2.5f, 1, 4.5f, 3.5f, 7}, 1.25f);
  EXPECT_EQ(b.iterations, kBiweightMaxRounds);
  EXPECT_GT(b.location, 1.9f);
  EXPECT_LT(b.location, 2.2f);
  EXPECT_TRUE(std::isfinite(b.scale));
}

struct Robcor : ::testing::Test {
  Line run(const V& x, const V& y) {
    for (V* w : {&w1, &w2, &w3, &w4}) w->assign(x.size(), 0.0f);
    return robcor(x, y, {w1, w2, w3, w4}, kBiweightTuning);
  }
  V w1, w2, w3, w4;
};

TEST_F(Robcor, MatchesDoubleEvaluation) {
  const Line l = run(kX, kY);
  EXPECT_FLOAT_ABS(l.r, 0.9433785979, 1e-5);
  EXPECT_FLOAT_ABS(l.b, 2.2613937447, 1e-4);
  EXPECT_FLOAT_ABS(l.a, -0.1239609526, 1e-4);
}

TEST_F(Robcor, ExactLine) {
  V y;
  for (float v : kX) y.push_back(2.0f * v + 1.0f);
  const Line l = run(kX, y);
  EXPECT_FLOAT_ABS(l.r, 1.0, 1e-5);
  EXPECT_FLOAT_ABS(l.b, 2.0, 1e-4);
  EXPECT_FLOAT_ABS(l.a, 1.0, 1e-4);
}

TEST_F(Robcor, ZeroHeavySeriesUsesTheClassicalScale) {
  run(kY, kX);  // an earlier call with other scales
  const Line l = run(kRain, kRainProxy);
  // double, with sd(kRain) = 1.004836788 and location 0 for the rain series.
  EXPECT_FLOAT_ABS(l.r, -0.0825801687, 1e-5);
  EXPECT_FLOAT_ABS(l.b, -0.0194227637, 1e-5);
  EXPECT_FLOAT_ABS(l.a, 0.2474058766, 1e-5);
}

TEST(Sort, AscendingInPlaceWithCompanion) {
  const std::vector<V> cases{{},
                             {3},
                             {2, 1},
                             {1, 2, 3, 4},
                             {4, 3, 2, 1},
                             {3, 1, 3, 2, 1, 3},
                             {0.5f, -2, 7, 7, -2, 0, 1e9f, -1e9f, 3, 3, 3}};
  for (const V& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    V x = c;
    sort(x);
    V expected = c;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(x, expected);
    // sort2 carries the second vector along: each y stays 10 times its x.
    V x2 = c, y2;
    for (float v : c) y2.push_back(10.0f * v);
    sort2(x2, y2);
    EXPECT_EQ(x2, expected);
    for (std::size_t i = 0; i < c.size(); ++i) EXPECT_EQ(y2[i], 10.0f * x2[i]);
  }
}

TEST(Crank, MidRanksAndTieSums) {
  struct Case {
    V sorted, ranks;
    float ties;
  };
  const std::vector<Case> cases{{{1, 2, 2, 3}, {1, 2.5f, 2.5f, 4}, 6},
                                {{1, 2, 3, 3}, {1, 2, 3.5f, 3.5f}, 6},
                                {{1, 1, 2, 3}, {1.5f, 1.5f, 3, 4}, 6},
                                {{5, 5, 5, 5}, {2.5f, 2.5f, 2.5f, 2.5f}, 60},
                                {{1, 1, 2, 2, 2}, {1.5f, 1.5f, 4, 4, 4}, 30},
                                {{0.1f, 0.2f, 0.3f}, {1, 2, 3}, 0},
                                {{7}, {1}, 0},
                                {{}, {}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sorted));
    V w = c.sorted;
    EXPECT_EQ(crank(w), c.ties);
    EXPECT_EQ(w, c.ranks);
  }
}

struct Spear : ::testing::Test {
  Spearman run(const V& x, const V& y) {
    w1.assign(x.size(), 0.0f);
    w2.assign(x.size(), 0.0f);
    return spear(x, y, w1, w2);
  }
  V w1, w2;
};

TEST_F(Spear, WithoutTies) {
  const Spearman s = run(kX, kY);
  EXPECT_FLOAT_EXACT(s.d, 24.0f);
  EXPECT_FLOAT_ULPS(s.rs, 0.9160839161f, 2);  // R cor(method = "spearman")
  EXPECT_FLOAT_ABS(s.zd, -3.038306626, 2e-6);
  EXPECT_FLOAT_ABS(s.t, 7.224460006, 1e-5);
  EXPECT_EQ(s.prob_d, prob(ProbKind::kNormal, s.zd));
  EXPECT_FLOAT_ABS(s.prob_d, 0.002379117409, 2e-7);  // R 2 * pnorm(-|zd|)
  EXPECT_EQ(s.prob_rs, prob(ProbKind::kT, s.t, 10));
  // The work vectors hold the ranks of x beside the ranks of y, in the order of y's ranks.
  EXPECT_EQ(w2, (V{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(w1[0], 1.0f);  // the lowest y (1.2) belongs to the lowest x (0.64)
}

TEST_F(Spear, TiesGiveThePearsonCorrelationOfMidRanks) {
  const Spearman s = run(kXt, kYt);
  EXPECT_FLOAT_EXACT(s.d, 10.0f);
  EXPECT_FLOAT_ABS(s.rs, 0.93812096, 1e-6);  // R cor(rank(x), rank(y))
  EXPECT_FLOAT_ABS(s.zd, -2.81436288, 2e-6);
  EXPECT_FLOAT_ABS(s.t, 7.661990514, 2e-5);
  EXPECT_EQ(s.prob_rs, prob(ProbKind::kT, s.t, 8));
}

TEST_F(Spear, TiedSeriesAgainstItselfIsPerfect) {
  const Spearman s = run({1, 2, 2, 3}, {1, 2, 2, 3});
  EXPECT_FLOAT_ULPS(s.rs, 1.0f, 1);
  EXPECT_EQ(s.t, std::numeric_limits<float>::infinity());
  EXPECT_EQ(s.prob_rs, 0.0f);
  const Spearman r = run({1, 2, 2, 3}, {3, 2, 2, 1});
  EXPECT_FLOAT_ULPS(r.rs, -1.0f, 1);
  EXPECT_EQ(r.t, -std::numeric_limits<float>::infinity());
}

TEST_F(Spear, VarianceOfDFormsItsPowersFirst) {
  // 78 values against themselves: D = 0, so zD is -sqrt(77) = -8.7749644 in exact arithmetic.
  // The 32-bit variance (n+1)^2 (n-1) n^2 / 36 comes out 81214128 with n^2 formed first, and
  // zD one unit in the last place beyond the nearest float (81214136, and -8.77496433, when
  // the product runs (n+1)^2 (n-1) n n).
  V x;
  for (int i = 1; i <= 78; ++i) x.push_back(static_cast<float>(i));
  const Spearman s = run(x, x);
  EXPECT_FLOAT_EXACT(s.d, 0.0f);
  EXPECT_FLOAT_EXACT(s.zd, -8.77496529f);
}

TEST(Kendl1, MatchesR) {
  const Kendall k = kendl1(kX, kY);
  EXPECT_FLOAT_ULPS(k.tau, 0.7878787879f, 2);  // R cor(method = "kendall")
  EXPECT_FLOAT_ABS(k.z, 3.565772503, 2e-6);
  EXPECT_EQ(k.prob, prob(ProbKind::kNormal, k.z));
  EXPECT_FLOAT_ABS(k.prob, 0.0003627859783, 1e-7);  // R 2 * pnorm(-|z|)
  // With ties the pair counts make it Kendall's tau-b, as R computes it.
  EXPECT_FLOAT_ABS(kendl1(kXt, kYt).tau, 0.8335696394, 1e-6);
}

TEST(Kendl1, TiedPairsCountTowardTheOtherSeriesOnly) {
  // (1,1,2) and (1,2,2): one pair tied in x (counts for y), one tied in y (counts for x) and
  // one concordant pair: 1 / sqrt(2 * 2).
  EXPECT_FLOAT_EXACT(kendl1(V{1, 1, 2}, V{1, 2, 2}).tau, 0.5f);
  // A pair tied in both counts for neither: score -1 over 5 and 5 pairs.
  EXPECT_FLOAT_EXACT(kendl1(V{1, 1, 2, 3}, V{5, 5, 6, 4}).tau, -0.2f);
}

TEST(Avevar, MeanAndVarianceWithDivisorNMinusOne) {
  const MeanVar mv = avevar(V{1, 2, 3, 4});
  EXPECT_FLOAT_EXACT(mv.mean, 2.5f);
  EXPECT_FLOAT_EXACT(mv.variance, 5.0f / 3.0f);
}

TEST(Tutest, WelchStatisticMatchesR) {
  const TTest t = tutest(kY, kX);
  EXPECT_FLOAT_ABS(t.t, 6.70305383, 2e-5);  // R t.test(var.equal = FALSE); df 14.66
  EXPECT_EQ(t.prob, prob(ProbKind::kT, t.t, 14));
}

TEST(Tutest, DegreesOfFreedomAreTruncated) {
  // R: t = -0.1175019409 with 7.357 degrees of freedom, looked up at 7.
  const TTest t = tutest(V{1, 2, 3, 4, 5}, V{0.5f, 2, 3, 4, 6.2f});
  EXPECT_FLOAT_ABS(t.t, -0.1175019409, 1e-6);
  EXPECT_EQ(t.prob, prob(ProbKind::kT, t.t, 7));
  EXPECT_NE(t.prob, prob(ProbKind::kT, t.t, 8));
}

TEST(Association, DegenerateSeriesReturn) {
  // Empty, single and constant series (as verification passes for empty segments) must come
  // back without touching memory outside the vectors.
  for (const V& x : {V{}, V{1.5f}, V{2, 2, 2, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(x));
    V y(x.size(), 0.0f);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<float>(i);
    V w1(x.size()), w2(x.size()), w3(x.size()), w4(x.size());
    (void)pearsn(x, y);
    (void)robcor(x, y, {w1, w2, w3, w4}, kBiweightTuning);
    (void)spear(x, y, w1, w2);
    (void)kendl1(x, y);
    const TTest t = tutest(x, y);
    EXPECT_TRUE(std::isnan(t.prob) || (t.prob >= 0.0f && t.prob <= 1.0f)) << t.prob;
  }
  EXPECT_THROW(pearsn(V{1, 2}, V{1}), std::logic_error);
}

}  // namespace
}  // namespace lunvo
