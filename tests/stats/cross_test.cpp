// Column statistics, correlations and standardisation by cross.
#include "stats/cross.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/layout.h"
#include "support/float_match.h"
#include "support/support.h"

namespace lunvo {
namespace {

// A data block inside a larger matrix, with result areas larger than the block, so that the
// leading dimensions are exercised and anything written outside the block shows.
class CrossTest : public ::testing::Test {
 protected:
  static constexpr float kUntouched = 12345.0f;

  CrossTest() : x_(8, 6), r_(7, 7), means_(7, kUntouched), sds_(7, kUntouched) {
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 8; ++i) x_(i, j) = kUntouched;
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 7; ++i) r_(i, j) = kUntouched;
  }

  void set_column(int j, const std::vector<float>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) x_(static_cast<int>(i) + 1, j) = v[i];
  }
  CrossResults results() { return {means_, sds_, r_.view()}; }
  void run(int n, int nv, int standardize, int print = kCrossPrintNothing) {
    cross(x_.view(), n, nv, results(), standardize, print, listing_);
  }
  // Nothing outside rows 1..n of columns 1..nv (data) or the nv square (results) changed.
  void expect_outside_untouched(int n, int nv) {
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 8; ++i)
        if (i > n || j > nv) {
          EXPECT_EQ(x_(i, j), kUntouched) << i << "," << j;
        }
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 7; ++i)
        if (i > nv || j > nv) {
          EXPECT_EQ(r_(i, j), kUntouched) << i << "," << j;
        }
    for (int j = nv; j < 7; ++j) {
      EXPECT_EQ(means_[j], kUntouched);
      EXPECT_EQ(sds_[j], kUntouched);
    }
  }

  Matrix x_;
  Matrix r_;
  std::vector<float> means_;
  std::vector<float> sds_;
  OutFile listing_;  // not open: print option 0 writes nothing anyway
};

TEST_F(CrossTest, MeansAndStandardDeviationsDivideByN) {
  set_column(1, {1, 2, 3});
  set_column(2, {2, 4, 6});
  run(3, 2, kCrossKeep);
  EXPECT_FLOAT_EXACT(means_[0], 2.0f);
  EXPECT_FLOAT_EXACT(means_[1], 4.0f);
  EXPECT_FLOAT_EXACT(sds_[0], std::sqrt(2.0f / 3.0f));
  EXPECT_FLOAT_EXACT(sds_[1], std::sqrt(8.0f / 3.0f));
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) EXPECT_FLOAT_ULPS(r_(i, j), 1.0f, 2) << i << "," << j;
  EXPECT_FLOAT_EXACT(x_(3, 2), 6.0f);  // option 0 leaves the data alone
  expect_outside_untouched(3, 2);
}

TEST_F(CrossTest, CorrelationMatrixMatchesIndependentReference) {
  // Reference: R 4.x, cor(cbind(x, y, z)) on the columns below (double precision).
  set_column(1, {0.82f, 1.15f, 0.97f, 1.31f, 0.64f, 1.08f, 0.91f, 1.22f});
  set_column(2, {1.9f, 2.6f, 2.1f, 2.8f, 1.2f, 2.5f, 1.7f, 2.4f});
  set_column(3, {3.0f, 1.0f, 4.0f, 1.0f, 5.0f, 9.0f, 2.0f, 6.0f});
  run(8, 3, kCrossKeep);
  const double expected[3][3] = {{1.0, 0.9474939316, -0.1238383829},
                                 {0.9474939316, 1.0, -0.08307323835},
                                 {-0.1238383829, -0.08307323835, 1.0}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      SCOPED_TRACE(::testing::Message() << "r(" << i << "," << j << ")");
      // Eight rows of 32-bit one-pass sums: a few units in the sixth decimal.
      EXPECT_FLOAT_ABS(r_(i, j), expected[i - 1][j - 1], 2e-6);
      EXPECT_FLOAT_EXACT(r_(i, j), r_(j, i));
    }
  }
  EXPECT_FLOAT_ABS(means_[2], 3.875, 1e-6);
  EXPECT_FLOAT_ABS(sds_[2], 2.570870475, 2e-6);  // sqrt(mean((z - 3.875)^2))
  expect_outside_untouched(8, 3);
}

TEST_F(CrossTest, StandardisingPassesOverMissingValuesYetCountsThem) {
  set_column(1, {-99.0f, 1.0f, 2.0f, -150.0f, 3.0f, -98.9f});
  set_column(2, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f});
  run(6, 2, kCrossStandardise);
  // The sums include -99, -150 and -98.9: mean -56.983334, sd sqrt(mean(d^2)).
  const double mean = (-99.0 + 1 + 2 - 150 + 3 - 98.9) / 6;
  double ss = 0;
  for (double v : {-99.0, 1.0, 2.0, -150.0, 3.0, -98.9}) ss += (v - mean) * (v - mean);
  const double sd = std::sqrt(ss / 6);
  EXPECT_FLOAT_ABS(means_[0], mean, 1e-5);
  EXPECT_FLOAT_ABS(sds_[0], sd, 1e-5);
  EXPECT_FLOAT_EXACT(x_(1, 1), -99.0f);
  EXPECT_FLOAT_EXACT(x_(4, 1), -150.0f);
  EXPECT_FLOAT_ABS(x_(2, 1), (1 - mean) / sd, 1e-6);
  EXPECT_FLOAT_ABS(x_(6, 1), (-98.9 - mean) / sd, 1e-6);  // just above the code: transformed
  EXPECT_FLOAT_ABS(x_(1, 2), (1 - 3.5) / std::sqrt(17.5 / 6), 1e-6);
  expect_outside_untouched(6, 2);
}

TEST_F(CrossTest, AnyOtherStandardizeOptionCentresOnly) {
  for (const int option : {kCrossCentre, 7, -1}) {
    SCOPED_TRACE(option);
    set_column(1, {1.0f, 2.0f, 6.0f});
    run(3, 1, option);
    EXPECT_FLOAT_EXACT(x_(1, 1), -2.0f);
    EXPECT_FLOAT_EXACT(x_(2, 1), -1.0f);
    EXPECT_FLOAT_EXACT(x_(3, 1), 3.0f);
  }
}

TEST_F(CrossTest, SingleRowGivesZeroDeviationAndNonFiniteCorrelations) {
  set_column(1, {4.0f});
  set_column(2, {7.0f});
  run(1, 2, kCrossStandardise);
  EXPECT_FLOAT_EXACT(means_[1], 7.0f);
  EXPECT_FLOAT_EXACT(sds_[0], 0.0f);
  EXPECT_FALSE(std::isfinite(r_(1, 2)));
  EXPECT_FALSE(std::isfinite(x_(1, 1)));  // 0 / 0
}

TEST_F(CrossTest, BlockLargerThanItsStorageIsRefused) {
  EXPECT_THROW(run(9, 2, kCrossKeep), std::logic_error);  // more rows than ld
  EXPECT_THROW(run(3, 7, kCrossKeep), std::logic_error);  // more columns than the data
}

// The listing of the print options.
class CrossPrintTest : public CrossTest {
 protected:
  std::string printed(int n, int nv, int print) {
    return testing::written([&](OutFile& listing) { cross(x_.view(), n, nv, results(), kCrossKeep, print, listing); });
  }
};

TEST_F(CrossPrintTest, MeansAndDeviationsTable) {
  set_column(1, {1, 2, 3});
  set_column(2, {2, 4, 6});
  EXPECT_EQ(printed(3, 2, 1),
            "\n"
            "         var      means      standard deviations\n"
            "\n"
            "           1     2.0000            0.8165\n"
            "           2     4.0000            1.6330\n");
}

TEST_F(CrossPrintTest, CorrelationMatrixInBlocksOfTenColumns) {
  // 23 columns need a bigger block than the fixture's.
  Matrix x(3, 23);
  Matrix r(23, 23);
  std::vector<float> means(23), sds(23);
  for (int j = 1; j <= 23; ++j) {
    x(1, j) = 1.0f;
    x(2, j) = 2.0f;
    x(3, j) = j % 2 == 0 ? 3.0f : 6.0f;
  }
  const std::vector<std::string> lines = split_records(testing::written(
      [&](OutFile& listing) { cross(x.view(), 3, 23, {means, sds, r.view()}, kCrossKeep, 2, listing); }));
  // Heading, then per block: blank, column numbers, blank, 23 rows; the last block's three
  // numbers use up the items before the layout's closing slash, so no blank follows them.
  ASSERT_EQ(lines.size(), 2u + 26u + 26u + 25u);
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "         correlation matrix");
  EXPECT_EQ(lines[3], "                1      2      3      4      5      6      7      8      9     10");
  EXPECT_EQ(lines[3 + 26],
            "               11     12     13     14     15     16     17     18     19     20");
  EXPECT_EQ(lines[3 + 52], "               21     22     23");
  // Odd and even columns correlate as (1, 2, 6) with (1, 2, 3): 0.9449.
  EXPECT_EQ(lines[5], "           1  1.000  0.945  1.000  0.945  1.000  0.945  1.000  0.945  1.000  0.945");
  EXPECT_EQ(lines[56].substr(0, 12), "           1");
  EXPECT_EQ(lines[56 + 22], "          23  1.000  0.945  1.000");
}

}  // namespace
}  // namespace lunvo
