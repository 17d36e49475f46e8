// Every bit of htdql's and cross's results on fixed inputs, recorded from the plain
// row-by-row form of both routines. Their loops may be reordered for speed, but each element
// must see the same 32-bit operations in the same order: a run's output stays byte-identical.
// cross's quotients by a 64-bit reciprocal are held against plain 32-bit division, on random
// and on the hardest operands, and cross against its plain form on data whose quotients leave
// the range where the reciprocal may stand in for the division.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/splitmix.h"
#include "common/capacity.h"
#include "common/files.h"
#include "common/matrix.h"
#include "stats/cross.h"
#include "stats/eigen.h"

namespace lunvo {
namespace {

struct Draw : testing::SplitMix {
  // Uniform in [-1, 1), exact in 24 bits.
  double uniform() { return static_cast<double>(static_cast<std::int64_t>(next() >> 40) - (1 << 23)) / (1 << 23); }
};

// FNV-1a over the bit patterns of the values, in order.
struct BitHash {
  std::uint64_t h = 0xCBF29CE484222325ull;
  void add(std::uint32_t v) {
    for (int b = 0; b < 4; ++b) {
      h ^= (v >> (8 * b)) & 0xFFu;
      h *= 0x100000001B3ull;
    }
  }
  void add(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    add(v);
  }
};

// Series of `years` values for `vars` variables: each variable an AR(1) process mixed with
// its neighbours' shocks, so that nearby columns correlate. Column-major, computed in double
// and rounded once.
std::vector<float> series(int years, int vars, std::uint64_t seed) {
  Draw draw{seed};
  std::vector<double> shock(static_cast<std::size_t>(years) * vars);
  for (double& s : shock) s = draw.uniform();
  std::vector<float> x(shock.size());
  for (int j = 0; j < vars; ++j) {
    double level = 0;
    for (int t = 0; t < years; ++t) {
      double mixed = shock[static_cast<std::size_t>(j) * years + t];
      if (j > 0) mixed += 0.6 * shock[static_cast<std::size_t>(j - 1) * years + t];
      level = 0.5 * level + mixed;
      x[static_cast<std::size_t>(j) * years + t] = static_cast<float>(1.0 + 0.3 * level);
    }
  }
  return x;
}

// The correlation matrix of the series in double (two passes), rounded to 32 bits.
std::vector<float> correlations(const std::vector<float>& x, int years, int vars) {
  std::vector<double> dev(x.size());
  for (int j = 0; j < vars; ++j) {
    double mean = 0;
    for (int t = 0; t < years; ++t) mean += x[static_cast<std::size_t>(j) * years + t];
    mean /= years;
    double ss = 0;
    for (int t = 0; t < years; ++t) {
      const double d = x[static_cast<std::size_t>(j) * years + t] - mean;
      dev[static_cast<std::size_t>(j) * years + t] = d;
      ss += d * d;
    }
    const double norm = std::sqrt(ss);
    for (int t = 0; t < years; ++t) dev[static_cast<std::size_t>(j) * years + t] /= norm;
  }
  std::vector<float> r(static_cast<std::size_t>(vars) * vars);
  for (int i = 0; i < vars; ++i)
    for (int j = 0; j < vars; ++j) {
      double s = 0;
      for (int t = 0; t < years; ++t)
        s += dev[static_cast<std::size_t>(i) * years + t] * dev[static_cast<std::size_t>(j) * years + t];
      r[static_cast<std::size_t>(j) * vars + i] = i == j ? 1.0f : static_cast<float>(s);
    }
  return r;
}

struct EigenCase {
  const char* name;
  int n;
  std::vector<float> a;  // n by n, column-major, symmetric
  std::uint64_t bits;    // recorded hash of n, d(1..n) and z(1..n, 1..n)
};

std::vector<float> random_symmetric(int n, std::uint64_t seed) {
  Draw draw{seed};
  std::vector<float> a(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i)
      a[static_cast<std::size_t>(j) * n + i] = a[static_cast<std::size_t>(i) * n + j] =
          static_cast<float>(draw.uniform());
  return a;
}

// (1 - rho) I + rho 1 1': one eigenvalue 1 + (n - 1) rho and n - 1 equal to 1 - rho.
std::vector<float> equicorrelation(int n, float rho) {
  std::vector<float> a(static_cast<std::size_t>(n) * n, rho);
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] = 1.0f;
  return a;
}

// Copies of one small block down the diagonal: every eigenvalue repeated `copies` times.
std::vector<float> repeated_blocks(int block, int copies, std::uint64_t seed) {
  const std::vector<float> b = random_symmetric(block, seed);
  const int n = block * copies;
  std::vector<float> a(static_cast<std::size_t>(n) * n, 0.0f);
  for (int c = 0; c < copies; ++c)
    for (int j = 0; j < block; ++j)
      for (int i = 0; i < block; ++i)
        a[static_cast<std::size_t>(c * block + j) * n + c * block + i] = b[static_cast<std::size_t>(j) * block + i];
  return a;
}

std::vector<EigenCase> eigen_cases() {
  return {
      {"TwoByTwo", 2, {2.0f, 1.0f, 1.0f, 2.0f}, 0xf51004cc6b89196eull},
      {"Random7", 7, random_symmetric(7, 7), 0x82d7c6951bf2fd3cull},
      {"Equicorrelation60", 60, equicorrelation(60, 0.35f), 0x8044c5230d1bd0d6ull},
      {"RepeatedBlocks5x8", 40, repeated_blocks(5, 8, 11), 0x62a7808ef570b137ull},
      {"Random130", 130, random_symmetric(130, 13), 0xa496c70cd39d581bull},
      {"Correlation300", 300, correlations(series(420, 300, 17), 420, 300), 0x9ac4064e7ac86802ull},
      {"RankDeficient260Over30Years", 260, correlations(series(30, 260, 19), 30, 260), 0xd2822c32317170feull},
      // Large enough for htdql to work on several threads: an odd order (short tails of every
      // row block and panel) and a correlation matrix of low rank, as for many predictands
      // over a short calibration.
      {"Random613", 613, random_symmetric(613, 29), 0x5dfc3698e20c16bbull},
      {"Correlation700Over200Years", 700, correlations(series(200, 700, 31), 200, 700), 0x2b56f96c9782bef0ull},
  };
}

// The hash of a decomposition: its order, eigenvalues and eigenvectors.
std::uint64_t decomposition_bits(int n, const std::vector<float>& d, const Matrix& z) {
  BitHash hash;
  hash.add(static_cast<std::uint32_t>(n));
  for (int k = 0; k < n; ++k) hash.add(d[static_cast<std::size_t>(k)]);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) hash.add(z(i, j));
  return hash.h;
}

// Each case is decomposed on its own, and with one scratch lent to every call in turn (orders
// going up and down), as a caller that decomposes many matrices does; on one thread and on
// eight, which the larger orders share out among themselves.
TEST(KernelBits, HtdqlKeepsEveryBit) {
  HtdqlScratch shared;
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    for (const EigenCase& c : eigen_cases()) {
      SCOPED_TRACE(c.name);
      for (const bool lent : {false, true}) {
        SCOPED_TRACE(lent ? "shared scratch" : "own scratch");
        // A block with spare rows and columns, its upper triangle filled with junk.
        Matrix z(c.n + 3, c.n + 1);
        for (int j = 1; j <= c.n; ++j)
          for (int i = 1; i <= c.n; ++i) z(i, j) = i >= j ? c.a[static_cast<std::size_t>(j - 1) * c.n + i - 1] : 5.0f;
        std::vector<float> d(c.n + 2, 0.0f), e(c.n + 2, 0.0f);
        int n = c.n;
        OutFile listing;
        if (lent)
          htdql(n, d, e, z.view(), listing, shared, threads);
        else
          htdql(n, d, e, z.view(), listing, threads);
        ASSERT_EQ(n, c.n);
        const std::uint64_t bits = decomposition_bits(n, d, z);
        EXPECT_EQ(bits, c.bits) << std::hex << "0x" << bits;
      }
    }
  }
}

// A team of eight threads on one processor has a processor only now and then, as on a machine
// whose processors are busy with other work: it finishes the decomposition on one thread,
// part-way through the reduction, and the bits are those of every other count.
TEST(KernelBits, HtdqlOnATeamThatGoesOnAloneKeepsEveryBit) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  for (const EigenCase& c : eigen_cases()) {
    if (c.n < 600) continue;  // shared out only from the order 512 on
    SCOPED_TRACE(c.name);
    Matrix z(c.n, c.n);
    for (int j = 1; j <= c.n; ++j)
      for (int i = j; i <= c.n; ++i) z(i, j) = c.a[static_cast<std::size_t>(j - 1) * c.n + i - 1];
    std::vector<float> d(c.n, 0.0f), e(c.n, 0.0f);
    int n = c.n;
    OutFile listing;
    HtdqlScratch scratch;
    htdql(n, d, e, z.view(), listing, scratch, 8);
    EXPECT_TRUE(scratch.went_alone);
    const std::uint64_t bits = decomposition_bits(n, d, z);
    EXPECT_EQ(bits, c.bits) << std::hex << "0x" << bits;
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

struct CrossCase {
  const char* name;
  int years;
  int vars;
  int standardize;
  int missing_every;    // every k-th value becomes a missing-value code (0: none)
  std::uint64_t bits;   // recorded hash of means, sds, r and the data block afterwards
};

TEST(KernelBits, CrossKeepsEveryBit) {
  const CrossCase cases[] = {
      {"TwoRows", 2, 3, kCrossStandardise, 0, 0x30f4abb0ebdf2b12ull},
      {"Small", 9, 5, kCrossCentre, 0, 0xd0ce1a7f9aed89b1ull},
      {"MissingValues", 45, 23, kCrossStandardise, 7, 0xef7ff0ed2ec028f4ull},
      {"CenturyWide", 100, 330, kCrossCentre, 0, 0x3a64931996eb738full},
      {"MillenniumNarrow", 1000, 41, kCrossStandardise, 0, 0xc26dce4887b03196ull},
      {"LongAndWide", 400, 260, kCrossKeep, 31, 0x374fe6642a2c2409ull},
  };
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> values = series(c.years, c.vars, 23 + c.vars);
    Matrix x(c.years + 2, c.vars + 1);
    int count = 0;
    for (int j = 1; j <= c.vars; ++j)
      for (int i = 1; i <= c.years; ++i) {
        ++count;
        float v = values[static_cast<std::size_t>(j - 1) * c.years + i - 1];
        // Alternate exactly -99, and below it.
        if (c.missing_every > 0 && count % c.missing_every == 0) v = count % 2 == 0 ? MISSING_VALUE : -99.5f;
        x(i, j) = v;
      }
    Matrix r(c.vars + 1, c.vars + 2);
    std::vector<float> means(c.vars + 1), sds(c.vars + 1);
    OutFile listing;
    cross(x.view(), c.years, c.vars, CrossResults{means, sds, r.view()}, c.standardize, kCrossPrintNothing, listing);
    BitHash hash;
    for (int j = 0; j < c.vars; ++j) hash.add(means[j]);
    for (int j = 0; j < c.vars; ++j) hash.add(sds[j]);
    for (int j = 1; j <= c.vars; ++j)
      for (int i = 1; i <= c.vars; ++i) hash.add(r(i, j));
    for (int j = 1; j <= c.vars; ++j)
      for (int i = 1; i <= c.years; ++i) hash.add(x(i, j));
    EXPECT_EQ(hash.h, c.bits) << std::hex << "0x" << hash.h;
  }
}

// Plain 32-bit division is the reference: the bits of both results, so that signed zeros and
// infinities count.
std::uint32_t bits_of(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

float float_of(std::uint32_t v) {
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

// True when a / d lies where the reciprocal gives its bits: finite, and not below 2^-125.
bool normal_quotient(float a, float d) {
  const float q = a / d;
  return std::isfinite(q) && std::fabs(q) >= 0x1p-125f;
}

// Operands whose quotient lies about 2^-49 of itself from a rounding midpoint, the closest any
// quotient of floats comes: a = A and d = D (odd, 24 bits) with M D = A 2^25 +- 1 for an odd M
// of 25 bits (the inverse of D modulo 2^25, or its negative), so that A / D lies 1 / (2^25 D)
// from the midpoint M 2^-25.
std::pair<float, float> near_midpoint(std::uint32_t odd_d) {
  const std::uint64_t d = odd_d;
  std::uint64_t inv = d;  // Newton's iteration for the inverse modulo 2^25 (d odd)
  for (int k = 0; k < 5; ++k) inv = (inv * (2 - d * inv)) & ((1u << 25) - 1);
  std::uint64_t m = inv;
  std::uint64_t a = 0;
  if (m >= (1u << 24)) {
    a = (m * d - 1) >> 25;
  } else {
    m = (1u << 25) - m;
    a = (m * d + 1) >> 25;
  }
  return {static_cast<float>(a), static_cast<float>(d)};
}

TEST(KernelBits, ReciprocalQuotientsAreCorrectlyRoundedDivision) {
  Draw draw{2024};
  std::vector<std::pair<float, float>> pairs;
  // Random bit patterns over the whole range of both operands.
  for (int k = 0; k < 2000000; ++k) {
    const float a = float_of(static_cast<std::uint32_t>(draw.next()));
    const float d = float_of(static_cast<std::uint32_t>(draw.next()));
    if (std::isfinite(a) && std::isfinite(d) && d != 0.0f) pairs.emplace_back(a, d);
  }
  // The divisors cross uses (t t - t for row t) with random numerators near 1 and far from it.
  for (int t = 2; t <= 2600; ++t) {
    const float d = static_cast<float>(t) * static_cast<float>(t) - static_cast<float>(t);
    for (int k = 0; k < 200; ++k) {
      const float a = static_cast<float>(draw.uniform() * std::ldexp(1.0, static_cast<int>(draw.next() % 200) - 100));
      pairs.emplace_back(a, d);
    }
  }
  // Quotients next to a midpoint, scaled through the exponent range, and the extremes.
  for (int k = 0; k < 200000; ++k) {
    const auto [a, d] = near_midpoint(static_cast<std::uint32_t>((1u << 23) | (draw.next() & ((1u << 23) - 1)) | 1u));
    const int shift = static_cast<int>(draw.next() % 200) - 100;
    pairs.emplace_back(std::ldexp(a, shift), std::ldexp(d, static_cast<int>(draw.next() % 40) - 20));
    pairs.emplace_back(-std::ldexp(a, shift), d);
  }
  for (float a : {FLT_MAX, -FLT_MAX, FLT_MIN, 1.0f, 0x1.fffffep0f, 0x1.000002p0f, 3.0f})
    for (float d : {1.0f, 3.0f, 0x1.fffffep0f, 0x1.000002p0f, FLT_MIN, 0x1p-149f, FLT_MAX, 6.0f, 7.0f, 2.0f})
      pairs.emplace_back(a, d);

  std::size_t checked = 0;
  for (const auto& [a, d] : pairs) {
    if (!normal_quotient(a, d)) continue;
    ++checked;
    ASSERT_EQ(bits_of(reciprocal_quotient(a, 1.0 / static_cast<double>(d))), bits_of(a / d))
        << std::hexfloat << a << " / " << d;
  }
  EXPECT_GT(checked, pairs.size() / 3);
  // The hard cases do come that close: their quotients are not correctly rounded by a 32-bit
  // reciprocal.
  std::size_t single_misses = 0;
  for (int k = 0; k < 1000; ++k) {
    const auto [a, d] = near_midpoint(static_cast<std::uint32_t>((1u << 23) | (draw.next() & ((1u << 23) - 1)) | 1u));
    if (bits_of(a * (1.0f / d)) != bits_of(a / d)) ++single_misses;
  }
  EXPECT_GT(single_misses, 100u);

  // cross's vector form, where the processor has it: every divisor above with 37 numerators
  // (four vectors and a masked tail of five).
  std::vector<float> a(37), q(37);
  for (std::size_t k = 0; k + a.size() <= pairs.size(); k += 997) {
    const float d = pairs[k].second;
    bool all_normal = true;
    for (std::size_t i = 0; i < a.size(); ++i) {
      a[i] = pairs[k + i].first;
      all_normal = all_normal && normal_quotient(a[i], d);
    }
    if (!all_normal) continue;
    if (!reciprocal_quotients(a, d, q)) GTEST_SKIP() << "no 512-bit vectors on this processor";
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(bits_of(q[i]), bits_of(a[i] / d)) << std::hexfloat << a[i] << " / " << d;
  }
}

// cross's plain form: the rows in order, every quotient divided.
void plain_cross(const Matrix& x, int n, int nv, std::vector<float>& means, std::vector<float>& sds, Matrix& r) {
  std::vector<float> sum(static_cast<std::size_t>(nv), 0.0f);
  Matrix s(nv, nv);
  std::vector<float> dev(static_cast<std::size_t>(nv));
  float t = 0.0f;
  for (int k = 1; k <= n; ++k) {
    t = t + 1.0f;
    for (int j = 1; j <= nv; ++j) {
      sum[j - 1] = sum[j - 1] + x(k, j);
      dev[j - 1] = t * x(k, j) - sum[j - 1];
    }
    if (k == 1) continue;
    const float d = t * t - t;
    for (int l = 1; l <= nv; ++l)
      for (int j = l; j <= nv; ++j) s(j, l) = s(j, l) + (dev[l - 1] * dev[j - 1]) / d;
  }
  const float fn = static_cast<float>(n);
  for (int j = 1; j <= nv; ++j) {
    means[j - 1] = sum[j - 1] / fn;
    sds[j - 1] = std::sqrt(s(j, j) / fn);
  }
  for (int i = 1; i <= nv; ++i)
    for (int j = i; j <= nv; ++j) r(j, i) = r(i, j) = (s(j, i) / fn) / (sds[i - 1] * sds[j - 1]);
}

// Data scaled by powers of two: quotients far below the normal range (every pass divides),
// around its edge (some passes multiply by the reciprocal, some divide), past the overflow, and
// a constant column (zero deviations). 70 columns: diagonal and off-diagonal tiles and short
// tails; 300 rows: several passes.
TEST(KernelBits, CrossOutsideTheReciprocalsRangeIsThePlainForm) {
  const struct {
    const char* name;
    int scale;           // power of two
    bool constant = false;
  } cases[] = {{"Ordinary", 0}, {"FarBelow", -70}, {"AtTheEdge", -63}, {"JustAbove", -61},
               {"Overflowing", 62}, {"ConstantColumn", 0, true}};
  const int n = 300, nv = 70;
  const std::vector<float> values = series(n, nv, 41);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix x(n, nv);
    for (int j = 1; j <= nv; ++j)
      for (int i = 1; i <= n; ++i)
        x(i, j) = c.constant && j == 5 ? 2.5f : std::ldexp(values[static_cast<std::size_t>(j - 1) * n + i - 1], c.scale);
    std::vector<float> means(nv), sds(nv), plain_means(nv), plain_sds(nv);
    Matrix r(nv, nv), plain_r(nv, nv);
    OutFile listing;
    cross(x.view(), n, nv, CrossResults{means, sds, r.view()}, kCrossKeep, kCrossPrintNothing, listing);
    plain_cross(x, n, nv, plain_means, plain_sds, plain_r);
    for (int j = 1; j <= nv; ++j) {
      ASSERT_EQ(bits_of(means[j - 1]), bits_of(plain_means[j - 1])) << j;
      ASSERT_EQ(bits_of(sds[j - 1]), bits_of(plain_sds[j - 1])) << j;
      for (int i = 1; i <= nv; ++i) ASSERT_EQ(bits_of(r(i, j)), bits_of(plain_r(i, j))) << i << ", " << j;
    }
  }
}

// cross_rows: rows 1..rows of cross's correlations, its means, standard deviations and
// standardised block, bit for bit, on one thread and on eight; the later rows of the matrix
// untouched. Row counts off the tile size, data near the edge of the reciprocal's range (the
// tiles of the later columns group the operands differently) and a later column without
// variance (its correlations not finite).
TEST(KernelBits, CrossRowsAreTheLeadingRowsOfCross) {
  const struct {
    const char* name;
    int years, vars, rows, scale;
    int constant;  // a column made constant (0: none)
  } cases[] = {{"Ordinary", 150, 200, 70, 0, 0},
               {"AllRows", 41, 130, 130, 0, 0},
               {"NoRows", 30, 20, 0, 0, 0},
               {"AtTheEdge", 300, 150, 65, -63, 0},
               {"ConstantLaterColumn", 90, 140, 64, 0, 100}};
  constexpr float kUntouched = 12345.0f;
  for (const auto& c : cases) {
    const std::vector<float> values = series(c.years, c.vars, 7 + c.vars);
    const auto fill = [&](Matrix& x) {
      for (int j = 1; j <= c.vars; ++j)
        for (int i = 1; i <= c.years; ++i)
          x(i, j) = j == c.constant ? 0.75f
                                    : std::ldexp(values[static_cast<std::size_t>(j - 1) * c.years + i - 1], c.scale);
    };
    Matrix x_full(c.years, c.vars);
    fill(x_full);
    std::vector<float> means(c.vars), sds(c.vars);
    Matrix r(c.vars, c.vars);
    OutFile listing;
    cross(x_full.view(), c.years, c.vars, CrossResults{means, sds, r.view()}, kCrossStandardise, kCrossPrintNothing,
          listing);
    for (const int threads : {1, 8}) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
      Matrix x(c.years, c.vars);
      fill(x);
      std::vector<float> rows_means(c.vars), rows_sds(c.vars);
      Matrix rows_r(c.vars, c.vars);
      for (int j = 1; j <= c.vars; ++j)
        for (int i = 1; i <= c.vars; ++i) rows_r(i, j) = kUntouched;
      // No rows of correlations need no matrix for them.
      const MatView r_rows = c.rows == 0 ? MatView{} : rows_r.view();
      cross_rows(x.view(), c.years, c.vars, c.rows, CrossResults{rows_means, rows_sds, r_rows}, kCrossStandardise,
                 threads);
      for (int j = 1; j <= c.vars; ++j) {
        ASSERT_EQ(bits_of(rows_means[j - 1]), bits_of(means[j - 1])) << j;
        ASSERT_EQ(bits_of(rows_sds[j - 1]), bits_of(sds[j - 1])) << j;
        for (int i = 1; i <= c.vars; ++i) {
          const float expected = i <= c.rows ? r(i, j) : kUntouched;
          ASSERT_EQ(bits_of(rows_r(i, j)), bits_of(expected)) << i << ", " << j;
        }
        for (int i = 1; i <= c.years; ++i) ASSERT_EQ(bits_of(x(i, j)), bits_of(x_full(i, j))) << i << ", " << j;
      }
    }
  }
}

}  // namespace
}  // namespace lunvo
