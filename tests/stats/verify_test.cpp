// Verification statistics: RE and CE, the bootstrap and its generator, median and fourths, the
// leave-one-out variants, and verify's vector, guards and long output.
#include "stats/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "common/capacity.h"
#include "common/matrix.h"
#include "support/float_match.h"
#include "support/support.h"

using lunvo::testing::count_of;

namespace lunvo {
namespace {

using V = std::vector<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Console and listing text of a call, kept apart.
class Captured : public Sink {
 public:
  void con_write(std::string_view text) override { con += text; }
  void lst_write(std::string_view text) override { lst += text; }
  void wait_line(std::string_view) override { ADD_FAILURE() << "verify never pauses"; }
  void write_file(std::string_view, std::string_view) override { ADD_FAILURE() << "verify writes no file"; }
  std::string con, lst;
};

// Two real chronologies (ring-width indices x 1000, Douglas-fir, ../shared/data/real/crn/):
// az568 as the actual series and az574 as the estimate, over 1920-1939 and 1970-1989 (a
// verification period on both sides of a calibration period 1940-1969).
const V kActual{1237, 704,  1194, 825,  1138, 693,  1360, 1475, 1262, 967,  1163, 1261, 1217, 1548,
                669,  924,  953,  773,  768,  809,  1013, 469,  966,  1312, 761,  1210, 1243, 775,
                1009, 1718, 1080, 1034, 1046, 1087, 1141, 1778, 1358, 1327, 1492, 797};
const V kEstimate{1363, 873,  1337, 950,  1088, 727,  1100, 1282, 826,  737,  1440, 1045, 1227, 684,
                  455,  942,  1023, 968,  1155, 606,  961,  635,  944,  1272, 806,  1307, 1291, 935,
                  1290, 1310, 962,  846,  687,  1232, 1426, 1360, 1238, 1204, 1236, 629};
// The mean of az568 over 1940-1969, rounded to a 32-bit real.
constexpr float kCalibrationMean = 912.066650390625f;

// Reference values, computed once offline with python3 (standard library only) in double
// precision from the textbook formulas, independently of this code:
//   RE = 1 - sum (a - e)^2 / sum (a - M)^2, CE the same about the mean of a;
//   Pearson r from the sums of products of deviations; Spearman as the Pearson r of the
//   mid-ranks (the series have no ties); Kendall's tau-b = (C - D) / sqrt((C + D + Ty)(C + D + Tx));
//   Welch t = (mean a - mean e) / sqrt(var a / n + var e / n), variances with divisor n - 1;
//   cross products P = (e - mean a)(a - mean a), the t of the mean P of each sign;
//   the bootstrap by emulating the 32-bit generator sums and n u exactly (struct pack/unpack
//   to 32 bits after each operation), RE and CE of every resample from the formulas above,
//   and the 151st of the 301 sorted values.
// The program forms these in 32-bit reals (RE and CE from 64-bit sums): forty values of four
// digits leave a few units in the seventh significant digit.
constexpr double kRefRe = 0.4676930150;
constexpr double kRefCe = 0.2720697689;
constexpr double kRefPearson = 0.6176065213;
constexpr double kRefSpearman = 0.6121951220;
constexpr double kRefKendall = 0.4333333333;
constexpr double kRefMeanDiff = 53.925;
constexpr double kRefXprodT = 0.9167170189;
constexpr double kRefMedianRe = 0.4813165440;  // neighbours 0.47853 and 0.48266
constexpr double kRefMedianCe = 0.2675485214;  // neighbours 0.26727 and 0.27142
constexpr double kRefRobust = 0.6596211425;
// The test statistics and their probabilities, from the same python3 script:
//   Pearson and robust t = r / sqrt((1 - r^2) / (n - 2)) with n - 2 = 38 degrees of freedom;
//   Spearman t = rs sqrt((n - 2) / ((1 - rs)(1 + rs))); Kendall z = tau / sqrt((4n + 10) / (9n(n - 1)));
//   sign test z = (n+ + h - N/2) / (sqrt(N) / 2), 33 agreeing and 7 disagreeing years, so h = -0.5;
//   Welch t with its degrees of freedom (76.9994, truncated to 76);
//   every probability from Paulson's cube-root approximation and the Abramowitz-Stegun
//   normal tail (26.6.15, 26.2.17) in double, a negative Paulson z taking the other tail;
//   one-tailed probabilities halved from the two-tailed ones.
// What the faults this guards against would print instead: 39 degrees of freedom for
// Pearson give t = 4.904 (p 1.40e-5), a continuity correction of +0.5 gives z = 4.269 (p 9.82e-6).
constexpr double kRefPearsonT = 4.840742577, kRefPearsonP = 1.74338339e-05;
constexpr double kRefRobustT = 5.410041521, kRefRobustP = 3.606368359e-06;
constexpr double kRefSpearmanT = 4.772722983, kRefSpearmanP = 2.103280259e-05;
constexpr double kRefKendallZ = 3.938049682, kRefKendallP = 4.109070109e-05;
constexpr double kRefSignZ = 3.952847075, kRefSignP = 3.863015109e-05;
constexpr double kRefWelchT = 0.8616160375, kRefWelchP = 0.3959089618;
constexpr double kRefXprodP = 0.1840959629;  // its difference M+ - M- is 25680.78061

// ---------------------------------------------------------------------------------------------
// random

TEST(Random, OneDrawFromTheStartSeeds) {
  RandomSeeds s;
  const float u = s.next();
  EXPECT_EQ(s.x, 12848 * 171 % 30269);
  EXPECT_EQ(s.y, 13079 * 172 % 30307);
  EXPECT_EQ(s.z, 22085 * 170 % 30323);
  EXPECT_EQ(s.x, 17640);
  EXPECT_EQ(s.y, 6870);
  EXPECT_EQ(s.z, 24721);
  // 6870/30307 + 17640/30269 + 24721/30323, each step rounded to 32 bits, less its integer part.
  EXPECT_FLOAT_EXACT(u, 0.6247105598449707f);
  s.next();
  s.reset();
  EXPECT_EQ(s.x, RandomSeeds::kStartX);
  EXPECT_EQ(s.y, RandomSeeds::kStartY);
  EXPECT_EQ(s.z, RandomSeeds::kStartZ);
}

TEST(Random, StaysInTheUnitInterval) {
  RandomSeeds s;
  for (int i = 0; i < 100000; ++i) {
    const float u = s.next();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

// ---------------------------------------------------------------------------------------------
// rece

// Errors -1, 1, -1, 1 cancel (mean error 0), yet RE and CE differ: RE measures the errors
// against the reference mean, CE against the mean of the actual values over the same years
// (2.5 here). With the reference mean at 2.5 the two agree.
TEST(Rece, HandWorkedTableShowsWhichMeanEachUses) {
  const V actual{1, 2, 3, 4};
  const V estimate{2, 1, 4, 3};
  struct Case {
    float mean;
    float re, term1, term2, term3, ce;
  };
  // Mean 2: d = -1 0 1 2, f = 0 -1 2 1; sum d^2 = 6, sum f^2 = 6, dbar = fbar = 0.5,
  // sum df = 4: terms -1, 1/3, 1; errors 4 against 6 and against 5.
  // Mean 2.5: d and f have mean 0, sum d^2 = sum f^2 = 5, sum df = 3: terms -1, 0, 6/5.
  for (const Case& c : {Case{2.0f, 1.0f / 3.0f, -1.0f, 1.0f / 3.0f, 1.0f, 0.2f},
                        Case{2.5f, 0.2f, -1.0f, 0.0f, 1.2f, 0.2f}}) {
    SCOPED_TRACE(c.mean);
    const ReCe r = rece(actual, estimate, c.mean);
    EXPECT_FLOAT_ULPS(r.term1, c.term1, 1);
    EXPECT_FLOAT_ULPS(r.term2, c.term2, 1);
    EXPECT_FLOAT_ULPS(r.term3, c.term3, 1);
    EXPECT_FLOAT_ABS(r.re, c.re, 2e-7);
    EXPECT_FLOAT_ULPS(r.ce, c.ce, 1);
  }
}

TEST(Rece, RatiosWithoutADenominatorAreZero) {
  struct Case {
    const char* name;
    V actual, estimate;
    float mean, re, ce;
  };
  const std::vector<Case> cases{
      {"no years", {}, {}, 1.0f, 0.0f, 0.0f},
      {"perfect estimate", {1, 4, 2}, {1, 4, 2}, 2.0f, 1.0f, 1.0f},
      // d = 1 1 1: RE = 1 - 2/3; the actual values have no variance, so no CE.
      {"constant actual", {2, 2, 2}, {1, 2, 3}, 1.0f, 1.0f / 3.0f, 0.0f},
      {"actual at the reference mean", {2, 2, 2}, {1, 2, 3}, 2.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReCe r = rece(c.actual, c.estimate, c.mean);
    EXPECT_FLOAT_ULPS(r.re, c.re, 1);
    EXPECT_FLOAT_EXACT(r.ce, c.ce);
  }
}

// ---------------------------------------------------------------------------------------------
// mfs

TEST(Mfs, OddAndEvenSamples) {
  struct Case {
    const char* name;
    V x;
    Fourths f;
  };
  V many(301);
  std::iota(many.begin(), many.end(), 1.0f);
  std::reverse(many.begin(), many.end());
  std::swap(many[3], many[250]);
  const std::vector<Case> cases{
      {"five", {4, 1, 5, 3, 2}, {3, 4, 2, 2, 1, 5}},
      {"four", {8, 1, 4, 2}, {3, 6, 1.5f, 4.5f, 1, 8}},
      {"one", {7}, {7, 7, 7, 0, 7, 7}},
      // The 151st value is the median, the 76th and the 226th the fourths.
      {"301", many, {151, 226, 76, 150, 1, 301}},
      {"empty", {}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V x = c.x;
    const Fourths f = mfs(x);
    EXPECT_FLOAT_EXACT(f.median, c.f.median);
    EXPECT_FLOAT_EXACT(f.upper, c.f.upper);
    EXPECT_FLOAT_EXACT(f.lower, c.f.lower);
    EXPECT_FLOAT_EXACT(f.spread, c.f.spread);
    EXPECT_FLOAT_EXACT(f.min, c.f.min);
    EXPECT_FLOAT_EXACT(f.max, c.f.max);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
  }
}

TEST(Mfs, ValuesThatAreNotNumbersGoLast) {
  V x{kNaN, 5, 1, kNaN, 3, 2, 4};
  const Fourths f = mfs(x);
  EXPECT_EQ(V(x.begin(), x.begin() + 5), (V{1, 2, 3, 4, 5}));
  EXPECT_TRUE(std::isnan(x[5]) && std::isnan(x[6]));
  EXPECT_FLOAT_EXACT(f.median, 4.0f);  // the 4th of 7
  EXPECT_FLOAT_EXACT(f.lower, 2.5f);  // (x[3] + x[2]) / 2
  EXPECT_FLOAT_EXACT(f.min, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// crosval2, crosval, crosval1

TEST(Crosval2, MediansMatchTheReferenceAndEveryCallStartsAfresh) {
  ResampleScratch scratch;
  const ReCeMedians first = crosval2(kActual, kEstimate, kCalibrationMean, scratch);
  EXPECT_FLOAT_ABS(first.re, kRefMedianRe, 1e-6);
  EXPECT_FLOAT_ABS(first.ce, kRefMedianCe, 1e-6);

  // Another series in between: the same medians to the bit.
  crosval2(V(kActual.begin(), kActual.begin() + 17), V(kEstimate.begin(), kEstimate.begin() + 17), 1000.0f,
           scratch);
  const ReCeMedians again = crosval2(kActual, kEstimate, kCalibrationMean, scratch);
  EXPECT_FLOAT_EXACT(again.re, first.re);
  EXPECT_FLOAT_EXACT(again.ce, first.ce);
}

TEST(Crosval, LeaveOneOutRegressionOfAnExactLine) {
  // predictand = 2 predictor + 1: every left-out year is predicted exactly (a line fitted the
  // other way round would not).
  ResampleScratch scratch;
  const V x{0.5f, 1.5f, 1.0f, 3.0f, 2.0f};
  const V y{2.0f, 4.0f, 3.0f, 7.0f, 5.0f};
  const ReCe r = crosval(x, y, 4.0f, scratch);
  EXPECT_FLOAT_ABS(r.re, 1.0, 1e-6);
  EXPECT_FLOAT_ABS(r.ce, 1.0, 1e-6);
}

TEST(Crosval1, MediansOfTheLeaveOneOutValues) {
  // Reference mean 2. Without year 1: RE 1 - 1/1 = 0, CE 1 - 1/0.5 = -1; without year 2:
  // 1 - 1/2 = 0.5 both; without year 3: 1 both. Medians 0.5 and 0.5.
  ResampleScratch scratch;
  const ReCeMedians m = crosval1(V{1, 2, 3}, V{1, 2, 4}, 2.0f, scratch);
  EXPECT_FLOAT_EXACT(m.re, 0.5f);
  EXPECT_FLOAT_EXACT(m.ce, 0.5f);
  EXPECT_EQ(V(scratch.ce.begin(), scratch.ce.begin() + 3), (V{-1.0f, 0.5f, 1.0f}));  // sorted by mfs
}

// ---------------------------------------------------------------------------------------------
// verify

// A work matrix larger than any call needs, every element first set to a marker, so that
// whatever verify writes outside its columns 3 to 7 shows.
class VerifyTest : public ::testing::Test {
 protected:
  static constexpr float kMarker = -12345.0f;
  VerifyTest() : work_(MAX_PREDICTAND_YEARS, 9) {
    for (int j = 1; j <= 9; ++j)
      for (int i = 1; i <= MAX_PREDICTAND_YEARS; ++i) work_(i, j) = kMarker;
  }

  VerifyStats run(const V& actual, const V& estimate, float mean, VerifySegments seg, char length = 'L') {
    for (std::size_t i = 0; i < actual.size(); ++i) {
      work_(static_cast<int>(i) + 1, 1) = actual[i];
      work_(static_cast<int>(i) + 1, 2) = estimate[i];
    }
    out_ = Captured{};
    return verify(VerifyCall{work_.view(), mean, seg, length}, scratch_, out_);
  }
  // Both segments in one: rows 1..n from 1901.
  VerifyStats run(const V& actual, const V& estimate, float mean, char length = 'L') {
    return run(actual, estimate, mean, VerifySegments{static_cast<int>(actual.size()), 1901, 0, 0}, length);
  }

  Matrix work_;
  VerifyScratch scratch_;
  Captured out_;
};

TEST_F(VerifyTest, RealSeriesMatchTheReference) {
  const VerifyStats s = run(kActual, kEstimate, kCalibrationMean, VerifySegments{20, 1920, 20, 1970});
  EXPECT_FLOAT_ABS(s.pearson_r, kRefPearson, 2e-6);
  EXPECT_FLOAT_ABS(s.robust_r, kRefRobust, 2e-6);
  EXPECT_FLOAT_ABS(s.spearman_r, kRefSpearman, 1e-6);
  EXPECT_FLOAT_ABS(s.kendall_tau, kRefKendall, 1e-6);
  EXPECT_FLOAT_ABS(s.re, kRefRe, 1e-6);
  EXPECT_FLOAT_ABS(s.ce, kRefCe, 1e-6);
  EXPECT_FLOAT_ABS(s.mean_diff, kRefMeanDiff, 1e-4);
  EXPECT_FLOAT_ABS(s.xprod_t, kRefXprodT, 1e-5);
  EXPECT_FLOAT_EXACT(s.agree, 33.0f);
  EXPECT_FLOAT_EXACT(s.disagree, 7.0f);
  EXPECT_FLOAT_ABS(s.median_re, kRefMedianRe, 1e-6);
  EXPECT_FLOAT_ABS(s.median_ce, kRefMedianCe, 1e-6);
  // The probabilities, to a part in ten thousand of their own size (the program forms them in
  // 32-bit reals): tiny one-tailed values print as 0.00002 or 0.00000, so only the stored value
  // tells n - 2 from n - 1 degrees of freedom there.
  const struct {
    const char* name;
    float p;
    double ref;
  } probabilities[] = {{"Pearson", s.pearson_p, kRefPearsonP},   {"robust", s.robust_p, kRefRobustP},
                       {"Spearman", s.spearman_p, kRefSpearmanP}, {"Kendall", s.kendall_p, kRefKendallP},
                       {"sign test", s.sign_p, kRefSignP},        {"difference of means", s.mean_diff_p, kRefWelchP},
                       {"cross products", s.xprod_p, kRefXprodP}};
  for (const auto& c : probabilities) EXPECT_FLOAT_ABS(c.p, c.ref, c.ref * 1e-4) << c.name;

  // Every printed statistic to its last digit, console and listing: each is the reference
  // value above rounded to its field. The cross-products difference (25680.781) is wider than
  // the console's f8.3 field.
  EXPECT_EQ(out_.con,
            " Equality of means -  diff:  53.925     t-stat:   0.862    prob: 0.39591\n"
                " Cross-products means test:********     t-stat:   0.917    prob: 0.18410\n"
                " Sign test:                33+   7-    z-score:   3.953    prob: 0.00004\n"
                " Pearson correlation:     r = 0.618     t-stat:   4.841    prob: 0.00002\n"
                " Robust correlation:      r = 0.660     t-stat:   5.410    prob: 0.00000\n"
                " Spearman correlation:    r = 0.612     t-stat:   4.773    prob: 0.00002\n"
                " Kendall TAU:             t = 0.433    z-score:   3.938    prob: 0.00004\n"
                " Reduction of Error:          0.468\n"
                " Coeff. of Efficiency:        0.272\n");
  const std::size_t at = out_.lst.find("\n\n         Equality of means");
  ASSERT_NE(at, std::string::npos) << out_.lst;
  EXPECT_EQ(out_.lst.substr(at),
            "\n\n         Equality of means -  diff:   53.925     t-stat:   0.862    prob: 0.39591\n"
            "\n         Cross-products means test:25680.781     t-stat:   0.917    prob: 0.18410\n"
            "         Sign test:                 33+   7-    z-score:   3.953    prob: 0.00004\n"
            "         Pearson correlation:      r = 0.618     t-stat:   4.841    prob: 0.00002\n"
            "         Robust correlation:       r = 0.660     t-stat:   5.410    prob: 0.00000\n"
            "         Spearman correlation:     r = 0.612     t-stat:   4.773    prob: 0.00002\n"
            "         Kendall TAU:              t = 0.433    z-score:   3.938    prob: 0.00004\n"
            "         Reduction of Error:           0.468\n"
            "         Coeff. of Efficiency:         0.272\n");
  // The reference mean lies below the mean of these years, so RE is above CE.
  EXPECT_GT(s.re, s.ce);
}

TEST_F(VerifyTest, LeavesTheActualAndEstimateColumnsAsFound) {
  run(kActual, kEstimate, kCalibrationMean, VerifySegments{20, 1920, 20, 1970}, 'S');
  for (int i = 1; i <= MAX_PREDICTAND_YEARS; ++i) {
    const bool used = i <= 40;
    ASSERT_EQ(work_(i, 1), used ? kActual[static_cast<std::size_t>(i - 1)] : kMarker) << i;
    ASSERT_EQ(work_(i, 2), used ? kEstimate[static_cast<std::size_t>(i - 1)] : kMarker) << i;
    if (used) {
      ASSERT_EQ(work_(i, 3), work_(i, 1) - work_(i, 2)) << i;  // the residual
    } else {
      for (int j = 3; j <= 7; ++j) ASSERT_EQ(work_(i, j), kMarker) << i << ' ' << j;
    }
    for (int j = 8; j <= 9; ++j) ASSERT_EQ(work_(i, j), kMarker) << i << ' ' << j;
  }
}

TEST_F(VerifyTest, SameStatisticsWhateverCameBefore) {
  const std::array<float, VERIFY_ENTRIES> first =
      run(kActual, kEstimate, kCalibrationMean, VerifySegments{20, 1920, 20, 1970}, 'S').entries();
  run(V{3, 1, 2, 5}, V{1, 2, 2, 4}, 2.0f, 'S');
  const std::array<float, VERIFY_ENTRIES> again =
      run(kActual, kEstimate, kCalibrationMean, VerifySegments{20, 1920, 20, 1970}, 'S').entries();
  for (int k = 0; k < VERIFY_ENTRIES; ++k) EXPECT_FLOAT_EXACT(again[k], first[k]) << "entry " << k + 1;
}

// Segments too short or series too plain for some statistic: every entry is a number, and
// so is everything the long output prints.
TEST_F(VerifyTest, DegenerateSegmentsGiveNumbers) {
  struct Case {
    const char* name;
    V actual, estimate;
    float mean;
    std::vector<std::pair<int, float>> entries;  // entry number (1-based), value
  };
  const std::vector<Case> cases{
      {"no years", {}, {}, 0.0f, {{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1}, {7, 0}, {8, 0}, {9, 0},
                                   {10, 0}, {11, 1}, {12, 0}, {13, 1}, {14, 0}, {15, 1}, {16, 0}, {17, 1},
                                   {18, 0}, {19, 0}}},
      // One year: no correlation, no variance; the year sits on the actual mean (P = 0).
      {"one year", {2}, {1.5f}, 1.0f, {{1, 0}, {2, 1}, {5, 0}, {6, 1}, {7, 0.75f}, {8, 0}, {9, 0}, {10, 1},
                                        {11, 1}, {12, 0}, {13, 1}, {14, 0.5f}, {15, 1}, {16, 0}, {17, 1},
                                        {18, 0.75f}, {19, 0}}},
      // Two years: r = 1 without a test; one year on each side of the cross products, so no
      // variance term is left.
      {"two years", {1, 3}, {2, 4}, 2.0f, {{1, 1}, {2, 1}, {4, 1}, {5, 1}, {6, 1}, {9, 1}, {10, 1},
                                            {16, 0}, {17, 1}}},
      // Estimate = 2 actual + 1: r = 1, an infinite t, probability 0 (against 1 for r = -1).
      {"perfect correlation", {1, 2, 3, 4, 5}, {3, 5, 7, 9, 11}, 3.0f, {{1, 1}, {2, 0}, {5, 1}, {6, 0}}},
      {"perfect negative correlation", {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, 3.0f,
       {{1, -1}, {2, 1}, {5, -1}, {6, 1}, {7, -3}, {8, -3}}},
      // Estimate = actual around mean 3: P = 4 1 0 1 4. M+ = 2.5, v+ = (34 - 4 x 6.25)/3 = 3,
      // the one disagreeing year adds no variance term: t = 2.5 / sqrt(3/4).
      {"one disagreeing year", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 3.0f,
       {{7, 1}, {8, 1}, {9, 4}, {10, 1}, {16, 2.5f / std::sqrt(0.75f)}, {18, 1}, {19, 1}}},
      {"all agreeing", {1, 2, 4, 5}, {1, 2, 4, 5}, 3.0f, {{9, 4}, {10, 0}, {16, 2.5f / std::sqrt(0.75f)}}},
      // A constant estimate correlates with nothing; every P is 0 and has no variance.
      {"constant estimate", {1, 2, 3, 4, 5}, {3, 3, 3, 3, 3}, 3.0f,
       {{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1}, {7, 0}, {8, 0}, {9, 0}, {10, 5}, {11, 1}, {12, 0},
        {13, 1}, {16, 0}, {17, 1}}},
      // A constant actual series: no CE, here or in any resample.
      {"constant actual", {2, 2, 2}, {1, 2, 3}, 1.0f, {{1, 0}, {2, 1}, {7, 1.0f / 3.0f}, {8, 0}, {19, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<float, VERIFY_ENTRIES> e = run(c.actual, c.estimate, c.mean).entries();
    for (int k = 0; k < VERIFY_ENTRIES; ++k) EXPECT_FALSE(std::isnan(e[k])) << "entry " << k + 1;
    for (const auto& [k, v] : c.entries) EXPECT_FLOAT_ULPS(e[k - 1], v, 1) << "entry " << k;
    EXPECT_EQ(out_.con.find("NaN"), std::string::npos) << out_.con;
    EXPECT_EQ(out_.lst.find("NaN"), std::string::npos) << out_.lst;
  }
}

TEST_F(VerifyTest, NoYearsPrintTheHeadingAndEveryStatisticLine) {
  run({}, {}, 0.0f, VerifySegments{0, 1950, 0, 0});
  EXPECT_EQ(out_.con,
            " Equality of means -  diff:   0.000     t-stat:   0.000    prob: 1.00000\n"
            " Cross-products means test:   0.000     t-stat:   0.000    prob: 1.00000\n"
            " Sign test:                 0+   0-    z-score:   0.000    prob: 1.00000\n"
            " Pearson correlation:     r = 0.000     t-stat:   0.000    prob: 1.00000\n"
            " Robust correlation:      r = 0.000     t-stat:   0.000    prob: 1.00000\n"
            " Spearman correlation:    r = 0.000     t-stat:   0.000    prob: 1.00000\n"
            " Kendall TAU:             t = 0.000    z-score:   0.000    prob: 1.00000\n"
            " Reduction of Error:          0.000\n"
            " Coeff. of Efficiency:        0.000\n");
  EXPECT_EQ(out_.lst,
            "                   Verification Data\n"
            "\n"
            "         Year    Actual    Estimate    Residual    Robust Estimate    Robust Residual\n"
            "\n"
            "\n"
            "         Equality of means -  diff:    0.000     t-stat:   0.000    prob: 1.00000\n"
            "\n"
            "         Cross-products means test:    0.000     t-stat:   0.000    prob: 1.00000\n"
            "         Sign test:                  0+   0-    z-score:   0.000    prob: 1.00000\n"
            "         Pearson correlation:      r = 0.000     t-stat:   0.000    prob: 1.00000\n"
            "         Robust correlation:       r = 0.000     t-stat:   0.000    prob: 1.00000\n"
            "         Spearman correlation:     r = 0.000     t-stat:   0.000    prob: 1.00000\n"
            "         Kendall TAU:              t = 0.000    z-score:   0.000    prob: 1.00000\n"
            "         Reduction of Error:           0.000\n"
            "         Coeff. of Efficiency:         0.000\n");
}

// Actual = 2 estimate + 1 exactly: the robust line of the actual values on the estimates is
// that line, so the robust estimate is the actual value and the robust residual 0.
TEST_F(VerifyTest, DataTableRowsAndTheRuleBetweenSegments) {
  const V a{1.5f, 2.25f, -0.5f, 3.0f, 0.75f};
  const V e{0.25f, 0.625f, -0.75f, 1.0f, -0.125f};
  struct Case {
    const char* name;
    VerifySegments seg;
    std::vector<std::string> rows;  // the table's lines after its heading
  };
  const std::vector<Case> cases{
      {"two segments",
       {2, 1901, 3, 1961},
       {"         1901     1.500      0.250       1.250           1.500              0.000",
        "         1902     2.250      0.625       1.625           2.250              0.000",
        "         ------------------------------------------------------------------------",
        "         1961    -0.500     -0.750       0.250          -0.500              0.000",
        "         1962     3.000      1.000       2.000           3.000              0.000",
        "         1963     0.750     -0.125       0.875           0.750              0.000"}},
      {"calibration years", {5, 1950, 0, 0}, {"         1950", "         1951", "         1952", "         1953",
                                              "         1954"}},
      {"empty first segment", {0, 0, 5, 1990}, {"         1990", "         1991", "         1992",
                                                "         1993", "         1994"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(a, e, 1.0f, c.seg);
    const std::vector<std::string> lines = split_records(out_.lst);
    ASSERT_GE(lines.size(), 4 + c.rows.size());
    EXPECT_EQ(count_of(out_.lst, std::string(72, '-')), c.rows.size() == 6 ? 1u : 0u);
    EXPECT_EQ(lines[0], "                   Verification Data");
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(lines[4 + i].substr(0, c.rows[i].size()), c.rows[i]);
    }
    EXPECT_EQ(lines[4 + c.rows.size()], "");  // then the first statistic line
  }
}

TEST_F(VerifyTest, StatisticLinesOnConsoleAndListing) {
  // Estimate = actual over 1 2 3 4 5: r = 1 (an infinite t), the sign test 4+ 1-, the
  // cross-products test of the case above with 4 degrees of freedom; RE = CE = 1.
  run(V{1, 2, 3, 4, 5}, V{1, 2, 3, 4, 5}, 3.0f);
  const std::vector<std::string> con = split_records(out_.con);
  ASSERT_EQ(con.size(), 9u);
  EXPECT_EQ(con[1], " Cross-products means test:   2.500     t-stat:   2.887    prob: 0.02257");
  // z = (4 - 0.5 - 5/2) / (sqrt(5) / 2) = 0.894427, p = Q(z) = 0.185547 (the normal tail of
  // Abramowitz and Stegun 26.2.17, worked with python3).
  EXPECT_EQ(con[2], " Sign test:                 4+   1-    z-score:   0.894    prob: 0.18555");
  EXPECT_EQ(con[3], " Pearson correlation:     r = 1.000     t-stat:     Inf    prob: 0.00000");
  EXPECT_EQ(con[7], " Reduction of Error:          1.000");
  EXPECT_EQ(con[8], " Coeff. of Efficiency:        1.000");
  const std::string lst = out_.lst;
  EXPECT_NE(lst.find("\n\n         Cross-products means test:    2.500     t-stat:   2.887    prob: 0.02257\n"
                     "         Sign test:                  4+   1-    z-score:   0.894    prob: 0.18555\n"),
            std::string::npos)
      << lst;
  EXPECT_NE(lst.find("\n         Reduction of Error:           1.000\n"
                     "         Coeff. of Efficiency:         1.000\n"),
            std::string::npos)
      << lst;
}

TEST_F(VerifyTest, ShortOutputPrintsNothingYetFillsEverything) {
  for (char length : {'S', 's', ' ', 'x'}) {
    SCOPED_TRACE(std::string(1, length));
    const VerifyStats s = run(kActual, kEstimate, kCalibrationMean, VerifySegments{20, 1920, 20, 1970}, length);
    EXPECT_EQ(out_.con, "");
    EXPECT_EQ(out_.lst, "");
    EXPECT_FLOAT_ABS(s.re, kRefRe, 1e-6);
    EXPECT_FLOAT_ABS(s.median_ce, kRefMedianCe, 1e-6);
  }
  run(kActual, kEstimate, kCalibrationMean, VerifySegments{20, 1920, 20, 1970}, 'l');
  EXPECT_NE(out_.lst.find("Verification Data"), std::string::npos);
}

TEST_F(VerifyTest, SegmentsBeyondTheirStorageAreRefused) {
  VerifyScratch scratch;
  Captured out;
  Matrix small(10, 7);
  EXPECT_THROW(verify(VerifyCall{small.view(), 0.0f, VerifySegments{6, 1900, 5, 1920}, 'S'}, scratch, out),
               std::logic_error);
  Matrix narrow(10, 6);
  EXPECT_THROW(verify(VerifyCall{narrow.view(), 0.0f, VerifySegments{3, 1900, 0, 0}, 'S'}, scratch, out),
               std::logic_error);
  Matrix tall(400, 7);
  EXPECT_THROW(verify(VerifyCall{tall.view(), 0.0f, VerifySegments{300, 1600, 5, 1920}, 'S'}, scratch, out),
               std::logic_error);
}

}  // namespace
}  // namespace lunvo
