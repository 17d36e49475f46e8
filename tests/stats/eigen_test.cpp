// Symmetric eigen-decomposition (htdql) and eigenvector signs (gmas).
#include "stats/eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/float_match.h"
#include "support/splitmix.h"
#include "support/support.h"

namespace lunvo {
namespace {

using Rows = std::vector<std::vector<float>>;

// A symmetric matrix decomposed in a block of capacity larger than n, to exercise lda.
struct Decomposition {
  explicit Decomposition(const Rows& a, float upper_fill = std::numeric_limits<float>::quiet_NaN())
      : n(static_cast<int>(a.size())), z(n + 2, n + 1), d(n + 1, -1.0f), e(n + 1, -1.0f) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) z(i, j) = j <= i ? a[i - 1][j - 1] : upper_fill;
  }
  void run(OutFile& listing, Threads threads = {}) { htdql(n, d, e, z.view(), listing, threads); }

  int n;
  Matrix z;
  std::vector<float> d, e;
};

class HtdqlTest : public ::testing::Test {
 protected:
  // Checks the defining properties: A v = lambda v for every pair, orthonormal columns,
  // eigenvalues in decreasing order. tol is the absolute budget of a 32-bit decomposition of
  // a matrix of this size and norm.
  void expect_eigenpairs(const Rows& a, Decomposition& dec, double tol) {
    const int n = static_cast<int>(a.size());
    ASSERT_EQ(dec.n, n);
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE(::testing::Message() << "eigenpair " << k);
      if (k > 1) {
        EXPECT_GE(dec.d[k - 2], dec.d[k - 1]);
      }
      for (int i = 1; i <= n; ++i) {
        double av = 0;
        for (int j = 1; j <= n; ++j) av += double(a[i - 1][j - 1]) * dec.z(j, k);
        EXPECT_NEAR(av, double(dec.d[k - 1]) * dec.z(i, k), tol) << "row " << i;
      }
      for (int l = 1; l <= n; ++l) {
        double dot = 0;
        for (int i = 1; i <= n; ++i) dot += double(dec.z(i, k)) * dec.z(i, l);
        EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, tol) << "column " << l;
      }
    }
  }
  OutFile listing_;  // not open
};

TEST_F(HtdqlTest, OrderZeroDoesNothing) {
  Decomposition dec(Rows{});
  dec.run(listing_);
  EXPECT_EQ(dec.n, 0);
  EXPECT_EQ(dec.d[0], -1.0f);
}

TEST_F(HtdqlTest, OrderOneReturnsTheElement) {
  Decomposition dec(Rows{{2.5f}});
  dec.run(listing_);
  ASSERT_EQ(dec.n, 1);
  EXPECT_FLOAT_EXACT(dec.d[0], 2.5f);
  EXPECT_FLOAT_EXACT(dec.z(1, 1), 1.0f);
  EXPECT_FLOAT_EXACT(dec.d[1], -1.0f);  // nothing written past n
}

// Diagonal matrices: the eigenvectors are unit vectors, and the sort's tie rule (the highest
// index wins among equal values) fixes their order.
struct DiagonalCase {
  const char* name;
  std::vector<float> diagonal;
  std::vector<float> values;
  std::vector<int> unit;  // column k is the unit vector e_unit[k]
};
void PrintTo(const DiagonalCase& c, std::ostream* os) { *os << c.name; }

class HtdqlDiagonal : public HtdqlTest, public ::testing::WithParamInterface<DiagonalCase> {};

TEST_P(HtdqlDiagonal, GivesSortedUnitVectors) {
  const DiagonalCase& c = GetParam();
  const int n = static_cast<int>(c.diagonal.size());
  Rows a(n, std::vector<float>(n, 0.0f));
  for (int i = 0; i < n; ++i) a[i][i] = c.diagonal[i];
  Decomposition dec(a);
  dec.run(listing_);
  ASSERT_EQ(dec.n, n);
  for (int k = 1; k <= n; ++k) {
    EXPECT_FLOAT_EXACT(dec.d[k - 1], c.values[k - 1]);
    for (int i = 1; i <= n; ++i)
      EXPECT_FLOAT_EXACT(dec.z(i, k), i == c.unit[k - 1] ? 1.0f : 0.0f) << "z(" << i << "," << k << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HtdqlDiagonal,
                         ::testing::Values(DiagonalCase{"Identity", {1, 1, 1}, {1, 1, 1}, {3, 1, 2}},
                                           DiagonalCase{"Distinct", {1, 3, 2}, {3, 2, 1}, {2, 3, 1}},
                                           DiagonalCase{
                                               "Negative", {-2, 0, 5, 0}, {5, 0, 0, -2}, {3, 4, 2, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HtdqlTest, TwoByTwo) {
  const Rows a{{2, 1}, {1, 2}};
  Decomposition dec(a);
  dec.run(listing_);
  EXPECT_FLOAT_ULPS(dec.d[0], 3.0f, 2);
  EXPECT_FLOAT_ULPS(dec.d[1], 1.0f, 2);
  EXPECT_FLOAT_ULPS(std::fabs(dec.z(1, 1)), std::sqrt(0.5f), 2);
  EXPECT_FLOAT_ULPS(dec.z(1, 1), dec.z(2, 1), 2);
  EXPECT_FLOAT_ULPS(dec.z(1, 2), -dec.z(2, 2), 2);
  expect_eigenpairs(a, dec, 1e-6);
}

TEST_F(HtdqlTest, RepeatedEigenvalue) {
  const Rows a{{2, 1, 1}, {1, 2, 1}, {1, 1, 2}};  // eigenvalues 4, 1, 1
  Decomposition dec(a);
  dec.run(listing_);
  EXPECT_FLOAT_ABS(dec.d[0], 4.0, 2e-6);
  EXPECT_FLOAT_ABS(dec.d[1], 1.0, 2e-6);
  EXPECT_FLOAT_ABS(dec.d[2], 1.0, 2e-6);
  expect_eigenpairs(a, dec, 2e-6);
}

TEST_F(HtdqlTest, IndefiniteMatrixMatchesIndependentEigenvalues) {
  const Rows a{{1.0f, 0.6f, 0.3f, -0.2f, 0.1f},
               {0.6f, 1.0f, 0.5f, 0.1f, -0.3f},
               {0.3f, 0.5f, 1.0f, 0.4f, 0.2f},
               {-0.2f, 0.1f, 0.4f, 1.0f, 0.7f},
               {0.1f, -0.3f, 0.2f, 0.7f, 1.0f}};
  Decomposition dec(a);
  dec.run(listing_);
  // Reference: R 4.x, eigen(A, symmetric = TRUE)$values (LAPACK, double precision).
  const double expected[] = {2.006770508044, 1.810342665889, 0.780583969373, 0.407665874101, -0.005363017408};
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_ABS(dec.d[k], expected[k], 2e-6) << "eigenvalue " << k + 1;
  expect_eigenpairs(a, dec, 2e-6);
}

TEST_F(HtdqlTest, UpperTriangleOnEntryDoesNotMatter) {
  const Rows a{{4, 1, -2, 0.5f}, {1, 3, 0, 1}, {-2, 0, 5, 2}, {0.5f, 1, 2, 1}};
  Decomposition with_nan(a);
  Decomposition with_junk(a, 77.0f);
  with_nan.run(listing_);
  with_junk.run(listing_);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_FLOAT_EXACT(with_nan.d[k - 1], with_junk.d[k - 1]);
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EXACT(with_nan.z(i, k), with_junk.z(i, k));
  }
  expect_eigenpairs(a, with_nan, 4e-6);
}

// The correlations of `n` generated series over `years` years, each a mix of a few patterns
// shared by all (in proportions of its own) and noise of its own: a few large eigenvalues and
// many small ones.
Rows generated_correlations(int n, int years, std::uint64_t seed) {
  testing::SplitMix draw{seed};
  const auto uniform = [&draw] { return static_cast<double>(draw.next() >> 11) * 0x1.0p-53 - 0.5; };
  constexpr int kPatterns = 5;
  std::vector<double> pattern(static_cast<std::size_t>(kPatterns) * years);
  for (double& v : pattern) v = uniform();
  std::vector<std::vector<double>> x(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(years)));
  for (std::vector<double>& series : x) {
    double weight[kPatterns];
    for (double& w : weight) w = uniform();
    double mean = 0.0;
    for (int t = 0; t < years; ++t) {
      double v = 0.5 * uniform();
      for (int p = 0; p < kPatterns; ++p) v += weight[p] * pattern[static_cast<std::size_t>(p) * years + t];
      series[static_cast<std::size_t>(t)] = v;
      mean += v / years;
    }
    double squares = 0.0;
    for (double& v : series) {
      v -= mean;
      squares += v * v;
    }
    for (double& v : series) v /= std::sqrt(squares);
  }
  Rows r(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(n)));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = 0.0;
      for (int t = 0; t < years; ++t) sum += x[i][t] * x[j][t];
      r[i][j] = r[j][i] = i == j ? 1.0f : static_cast<float>(sum);
    }
  return r;
}

// htdql on eight threads at an order where the Householder reduction, the QL rotations and the
// accumulation are all shared out, and odd, so that every group of rows, vector of lanes and
// panel has a short tail: each pair satisfies A v = lambda v and the vectors are orthonormal,
// within what 32-bit arithmetic allows at this order (a few times n macheps of the norm; the
// residuals are formed in 64-bit). The recorded hashes hold the bits; this holds what they mean.
TEST_F(HtdqlTest, OnEightThreadsALargeMatrixGivesItsEigenpairs) {
  constexpr int n = 613;
  const Rows a = generated_correlations(n, 700, 23);
  Decomposition dec(a);
  dec.run(listing_, Threads{8, true});
  ASSERT_EQ(dec.n, n);
  const double norm = std::max(std::fabs(dec.d[0]), std::fabs(dec.d[n - 1]));
  ASSERT_GT(norm, 1.0);
  const double tol = 4.0 * n * static_cast<double>(FLT_EPSILON);
  double residual = 0.0, orthogonality = 0.0;
  int residual_pair = 0, orthogonality_pair[2] = {0, 0};
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    if (k > 1) {
      EXPECT_GE(dec.d[k - 2], dec.d[k - 1]) << "eigenvalue " << k;
    }
    const float* zk = dec.z.col(k);
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = zk[i];
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
      double av = 0.0;
      for (int j = 0; j < n; ++j) av += static_cast<double>(a[i][j]) * v[static_cast<std::size_t>(j)];
      const double r = av - static_cast<double>(dec.d[k - 1]) * v[static_cast<std::size_t>(i)];
      squares += r * r;
    }
    if (std::sqrt(squares) / norm > residual) {
      residual = std::sqrt(squares) / norm;
      residual_pair = k;
    }
    for (int l = 1; l <= k; ++l) {
      const float* zl = dec.z.col(l);
      double dot = 0.0;
      for (int i = 0; i < n; ++i) dot += v[static_cast<std::size_t>(i)] * zl[i];
      const double off = std::fabs(dot - (k == l ? 1.0 : 0.0));
      if (off > orthogonality) {
        orthogonality = off;
        orthogonality_pair[0] = l;
        orthogonality_pair[1] = k;
      }
    }
  }
  EXPECT_LE(residual, tol) << "|A v - lambda v| / |A| of pair " << residual_pair;
  EXPECT_LE(orthogonality, tol) << "v" << orthogonality_pair[0] << " . v" << orthogonality_pair[1];
}

// A team judges its spans of a few milliseconds: eight members over 2 ms, with the time they
// were off a processor and the time they waited for one another, added up. Each row is a run of
// spans, one letter each, and whether the team goes on alone after each of them ('A') or stays
// a team ('.').
TEST(HtdqlTeam, GoesOnAloneAfterTwoBadSpansInARow) {
  constexpr int kMembers = 8;
  constexpr long long kSpan = 2'000'000, kTime = kMembers * kSpan;
  const auto span = [](char kind) {
    switch (kind) {
      case 'q': return TeamSpan{kMembers, kSpan, kTime / 50, kTime / 3};          // a quiet machine
      case 's': return TeamSpan{kMembers, kSpan, kTime * 3 / 5, kTime / 4};       // a processor 40% of the time
      case 'w': return TeamSpan{kMembers, kSpan, kTime / 20, kTime * 4 / 5};      // waiting 80% of the time
      case 'o': return TeamSpan{kMembers, kSpan, kTime * 7 / 8, kTime * 7 / 8};  // eight members on one CPU
      case 'h': return TeamSpan{kMembers, kSpan, kTime / 2, 0};                   // a processor just half the time
      case 't': return TeamSpan{kMembers, kSpan, 0, kTime * 3 / 4};              // waiting just three quarters
      case 'H': return TeamSpan{kMembers, kSpan, kTime / 2 + 1, 0};               // and a nanosecond past each
      case 'T': return TeamSpan{kMembers, kSpan, 0, kTime * 3 / 4 + 1};
    }
    return TeamSpan{};
  };
  struct Case {
    const char* name;
    const char* spans;
    const char* alone;
  };
  for (const Case& c : {Case{"QuietMachine", "qqqq", "...."},
                        Case{"OneStarvedSpanOnAQuietMachine", "qsqq", "...."},
                        Case{"OneLongWaitOnAQuietMachine", "wqqq", "...."},
                        Case{"BadSpansApart", "sqwqsqo", "......."},
                        Case{"TwoStarvedSpansInARow", "qssq", "..AA"},
                        Case{"ALongWaitThenAStarvedSpan", "qws", "..A"},
                        Case{"OneCpu", "oo", ".A"},
                        Case{"AtTheLimits", "hhttht", "......"},
                        Case{"PastTheLimits", "HT", ".A"},
                        Case{"AloneForGood", "ssqqqq", ".AAAAA"}}) {
    SCOPED_TRACE(c.name);
    TeamJudgement judgement;
    std::string alone;
    for (const char* k = c.spans; *k != '\0'; ++k) alone += judgement.judge(span(*k)) ? 'A' : '.';
    EXPECT_EQ(alone, c.alone);
  }
}

TEST_F(HtdqlTest, NonConvergenceWritesTheFailureRecordAndZeroesN) {
  // A not-a-number element spreads through the iteration: no sub-diagonal element ever
  // becomes negligible, and the 31st iteration ends the decomposition.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Decomposition dec(Rows{{1, nan, 0}, {nan, 1, 0}, {0, 0, 2}});
  const std::string listing = testing::written([&](OutFile& out) { dec.run(out); });
  EXPECT_EQ(dec.n, 0);
  EXPECT_EQ(listing, "0>>SBR HTDQL: EIGENVECTOR COMPUTATION TERMINATED AFTER 30 ITERATIONS\n");
}

TEST_F(HtdqlTest, VectorsShorterThanTheOrderAreRefused) {
  Matrix z(3, 3);
  std::vector<float> d(3), e(2);
  int n = 3;
  EXPECT_THROW(htdql(n, d, e, z.view(), listing_), std::logic_error);
}

TEST(Gmas, OrientsColumnsByTheirSumsOfSquares) {
  // Columns: mostly negative, balanced, mostly positive, zeros and a negative, and one
  // beyond m that is mostly negative.
  const float columns[5][2] = {{-0.8f, 0.6f}, {0.6f, -0.6f}, {0.8f, -0.6f}, {0.0f, -0.1f}, {-0.8f, 0.6f}};
  const float expected[5][2] = {{0.8f, -0.6f}, {0.6f, -0.6f}, {0.8f, -0.6f}, {-0.0f, 0.1f}, {-0.8f, 0.6f}};
  Matrix z(3, 5);
  for (int k = 1; k <= 5; ++k) {
    z(1, k) = columns[k - 1][0];
    z(2, k) = columns[k - 1][1];
    z(3, k) = -5.0f;  // a row beyond n: never read or changed
  }
  gmas(z.view(), 2, 4);
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(::testing::Message() << "column " << k);
    EXPECT_FLOAT_EXACT(z(1, k), expected[k - 1][0]);
    EXPECT_FLOAT_EXACT(z(2, k), expected[k - 1][1]);
    EXPECT_FLOAT_EXACT(z(3, k), -5.0f);
  }
}

}  // namespace
}  // namespace lunvo
