// Sample moments, tail probabilities and the decade printout.
#include "stats/moment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/run_end.h"
#include "support/float_match.h"
#include "support/scripted_io.h"

namespace lunvo {
namespace {

using testing::Opened;
using testing::ScriptedIo;

TEST(Moment, OneTwoThree) {
  ScriptedIo c("", Opened::kNothing);
  const std::vector<float> x{1, 2, 3};
  const Moments m = moment(x, c.io);
  EXPECT_FLOAT_EXACT(m.mean, 2.0f);
  EXPECT_FLOAT_EXACT(m.adev, 2.0f / 3.0f);
  EXPECT_FLOAT_EXACT(m.variance, 1.0f);  // divisor n - 1
  EXPECT_FLOAT_EXACT(m.sd, 1.0f);
  EXPECT_FLOAT_EXACT(m.skewness, 0.0f);
  EXPECT_FLOAT_EXACT(m.kurtosis, 2.0f / 3.0f - 3.0f);  // divisor n: sum d^4 = 2
  EXPECT_EQ(c.console(), "");                          // no pause
}

TEST(Moment, SkewedSample) {
  // Hand-worked (2, 4, 4, 4, 5, 5, 7, 9): deviations -3 -1 -1 -1 0 0 2 4, so the sums are exact;
  // sum|d| = 12, sum d^2 = 32, sum d^3 = 42, sum d^4 = 356.
  ScriptedIo c("", Opened::kNothing);
  const std::vector<float> x{2, 4, 4, 4, 5, 5, 7, 9};
  const Moments m = moment(x, c.io);
  EXPECT_FLOAT_EXACT(m.mean, 5.0f);
  EXPECT_FLOAT_EXACT(m.adev, 1.5f);
  EXPECT_FLOAT_EXACT(m.variance, 32.0f / 7.0f);
  EXPECT_FLOAT_ULPS(m.sd, 2.138089935f, 1);
  // 42 / (8 sd^3) and 356 / (8 var^2) - 3: a few roundings through sd^3 and var^2.
  EXPECT_FLOAT_ULPS(m.skewness, 0.5371324569f, 4);
  EXPECT_FLOAT_ULPS(m.kurtosis, -0.8706054688f, 4);
}

TEST(Moment, ZeroVariancePausesAndKeepsTheSums) {
  ScriptedIo c("\n", Opened::kNothing);
  const std::vector<float> x{4.25f, 4.25f};
  const Moments m = moment(x, c.io);
  EXPECT_FLOAT_EXACT(m.mean, 4.25f);
  EXPECT_FLOAT_EXACT(m.variance, 0.0f);
  EXPECT_FLOAT_EXACT(m.sd, 0.0f);
  EXPECT_FLOAT_EXACT(m.skewness, 0.0f);
  EXPECT_FLOAT_EXACT(m.kurtosis, 0.0f);
  EXPECT_EQ(c.console(), " no skew or kurtosis when zero variance\n");
}

TEST(Moment, FewerThanTwoValuesPauseAndGoOn) {
  ScriptedIo c("\n", Opened::kNothing);
  const std::vector<float> x{3.0f};
  const Moments m = moment(x, c.io);
  EXPECT_EQ(c.console(), " N must be at least 2\n");
  EXPECT_FLOAT_EXACT(m.mean, 3.0f);
  EXPECT_TRUE(std::isnan(m.variance));  // 0 / 0
}

TEST(Moment, PauseAtTheEndOfConsoleInputEndsTheRun) {
  ScriptedIo c("", Opened::kNothing);
  const std::vector<float> x{1.0f, 1.0f};
  EXPECT_THROW(moment(x, c.io), RunEnd);
}

// prob against two references, both computed once offline:
//  - formula: the same approximation (sign of z kept) evaluated in double precision with
//    python3 (math module); the 32-bit result agrees to a few units in the sixth decimal;
//  - exact: R 4.x pt/pf/pchisq/pnorm; the closed-form approximations are within 0.005.
struct ProbCase {
  const char* name;
  ProbKind kind;
  float statistic;
  int df1, df2;
  double formula, exact;
};
void PrintTo(const ProbCase& c, std::ostream* os) { *os << c.name; }

class ProbTable : public ::testing::TestWithParam<ProbCase> {};

TEST_P(ProbTable, MatchesItsReferences) {
  const ProbCase& c = GetParam();
  const float p = prob(c.kind, c.statistic, c.df1, c.df2);
  EXPECT_FLOAT_ABS(p, c.formula, 2e-6);
  EXPECT_FLOAT_ABS(p, c.exact, 5e-3);
}

constexpr ProbKind kT = ProbKind::kT, kF = ProbKind::kF, kChi = ProbKind::kChiSquare, kZ = ProbKind::kNormal;

INSTANTIATE_TEST_SUITE_P(Cases, ProbTable,
                         ::testing::Values(
                             // t below 1 with a negative cube-root statistic: the tail from the other side.
                             ProbCase{"T0_9_df30", kT, 0.9f, 30, 0, 0.378791739, 0.375288287},
                             ProbCase{"T0_8_df10", kT, 0.8f, 10, 0, 0.447206627, 0.442300419},
                             ProbCase{"T0_75_df3", kT, 0.75f, 3, 0, 0.510268764, 0.507714579},
                             ProbCase{"T2_0_df10", kT, 2.0f, 10, 0, 0.07104443, 0.0733880348},
                             ProbCase{"TMinus2_0_df10", kT, -2.0f, 10, 0, 0.07104443, 0.0733880348},
                             // Small denominators: t at 3 degrees of freedom is corrected, at 4 it is not;
                             // below 1 the exchanged degrees of freedom decide.
                             ProbCase{"T3_0_df3", kT, 3.0f, 3, 0, 0.0563847229, 0.0576688856},
                             ProbCase{"T3_0_df4", kT, 3.0f, 4, 0, 0.0405060934, 0.0399419681},
                             ProbCase{"T0_5_df2", kT, 0.5f, 2, 0, 0.663904003, 0.666666667},
                             ProbCase{"F3_5_df4_3", kF, 3.5f, 4, 3, 0.165425655, 0.165707885},
                             ProbCase{"F3_5_df4_4", kF, 3.5f, 4, 4, 0.126659771, 0.126200274},
                             ProbCase{"F0_5_df3_8", kF, 0.5f, 3, 8, 0.694942261, 0.692624867},
                             ProbCase{"F0_5_df8_3", kF, 0.5f, 8, 3, 0.807793554, 0.807342573},
                             ProbCase{"F2_0_df1_100", kF, 2.0f, 1, 100, 0.156519629, 0.160405131},
                             ProbCase{"ChiSquare5_0_df3", kChi, 5.0f, 3, 0, 0.16998667, 0.171797144},
                             ProbCase{"ChiSquare4_5_df5", kChi, 4.5f, 5, 0, 0.481208471, 0.479883438},
                             ProbCase{"ChiSquare1_0_df5", kChi, 1.0f, 5, 0, 0.960679965, 0.962565773},
                             ProbCase{"Normal1_96", kZ, 1.96f, 0, 0, 0.0499956435, 0.0499957903},
                             ProbCase{"NormalMinus1_0", kZ, -1.0f, 0, 0, 0.317310456, 0.317310508}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Prob, TwoSidedTIsMonotoneInItsSize) {
  for (const int df : {1, 3, 10, 30}) {
    float previous = prob(kT, 0.0f, df);
    for (int i = 1; i <= 600; ++i) {
      const float t = static_cast<float>(i) / 100.0f;
      const float p = prob(kT, t, df);
      ASSERT_LE(p, previous) << "t " << t << " df " << df;
      ASSERT_GE(p, 0.0f);
      previous = p;
    }
  }
}

TEST(Prob, ZeroStatistic) {
  EXPECT_EQ(prob(kChi, 0.0f, 3), 1.0f);
  EXPECT_EQ(prob(kT, 0.0f, 3), 1.0f);
  EXPECT_EQ(prob(kF, 0.0f, 3, 5), 1.0f);
  // The normal kind doubles the polynomial's tail at 0, a little below 1.
  const float p = prob(kZ, 0.0f, 0);
  EXPECT_FLOAT_ABS(p, 0.9999996, 2e-7);
  EXPECT_LT(p, 1.0f);
}

TEST(Prob, DegenerateArgumentsGiveOneOrZero) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(prob(kChi, -1.0f, 3), 1.0f);
  EXPECT_EQ(prob(kF, -2.0f, 3, 5), 1.0f);
  EXPECT_EQ(prob(kChi, 4.0f, 0), 1.0f);
  EXPECT_EQ(prob(kT, 2.0f, -4), 1.0f);
  EXPECT_EQ(prob(kF, 2.0f, 3, 0), 1.0f);
  EXPECT_EQ(prob(kF, 2.0f, -3, 5), 1.0f);
  for (const ProbKind kind : {kChi, kT, kZ, kF}) EXPECT_EQ(prob(kind, inf, 5, 5), 0.0f);
  EXPECT_EQ(prob(kT, -inf, 5), 0.0f);
  // A t so large that its square overflows, and an F so small that its inverse does.
  EXPECT_EQ(prob(kT, 1e20f, 5), 0.0f);
  EXPECT_EQ(prob(kF, 1e-40f, 3, 5), 1.0f);
}

TEST(Prob, FarTailsAreExactlyZeroOrOne) {
  // Past z^2/2 = 124 the tail is 0 (and the result 1 for a ratio that was inverted); just
  // inside it the 32-bit exponential has already underflowed to 0.
  EXPECT_EQ(prob(kZ, 15.76f, 0), 0.0f);
  EXPECT_EQ(prob(kZ, 15.74f, 0), 0.0f);
  EXPECT_EQ(prob(kChi, 1e30f, 1), 0.0f);
  EXPECT_EQ(prob(kF, 1e-30f, 1000, 1000), 1.0f);
}

TEST(Prob, OtherKindsAreChiSquare) {
  EXPECT_EQ(prob(static_cast<ProbKind>(7), 5.0f, 3), prob(kChi, 5.0f, 3));
  EXPECT_EQ(prob(static_cast<ProbKind>(0), 1.0f, 5), prob(kChi, 1.0f, 5));
}

// prtdat's decade lines.
class PrtdatTest : public ::testing::Test {
 protected:
  static std::string printed(const std::vector<float>& x, int first_year, bool thousandths) {
    return testing::written([&](OutFile& out) { prtdat(x, first_year, out, thousandths); });
  }
};

TEST_F(PrtdatTest, ValuesStartInTheirDecade) {
  std::vector<float> x;
  for (int i = 1; i <= 15; ++i) x.push_back(static_cast<float>(i) / 8.0f);
  EXPECT_EQ(printed(x, 1987, false),
            " 1980"
            "-99.900-99.900-99.900-99.900-99.900-99.900-99.900  0.125  0.250  0.375\n"
            " 1990  0.500  0.625  0.750  0.875  1.000  1.125  1.250  1.375  1.500  1.625\n"
            " 2000  1.750  1.875\n");
}

TEST_F(PrtdatTest, ThousandthsAsIntegers) {
  EXPECT_EQ(printed({1.2345f, -0.25f, 0.0004f, 2.0f}, 1999, true),
            " 1990 -99999 -99999 -99999 -99999 -99999 -99999 -99999 -99999 -99999   1235\n"
            " 2000   -249      0   2000\n");
}

TEST_F(PrtdatTest, DecadeBoundariesAndEmptySeries) {
  EXPECT_EQ(printed({1.0f, 2.0f}, 2000, false), " 2000  1.000  2.000\n");
  EXPECT_EQ(printed({1.0f, 2.0f}, -3, false),
            "  -10-99.900-99.900-99.900-99.900-99.900-99.900-99.900  1.000  2.000\n");
  EXPECT_EQ(printed({}, 1987, false), "");
}

}  // namespace
}  // namespace lunvo
