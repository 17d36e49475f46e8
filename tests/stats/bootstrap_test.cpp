// The bootstrap medians of RE and CE to the bit. Recorded on fixed series from the plain form of
// crosval2 (the seeds reset, each replicate's pairs drawn one after another, `rece` of the
// replicate, the medians by `mfs`), and held against that plain form on random series of every
// length the resample arrays allow: however the replicates are worked, each must draw the same
// pairs and add them in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "support/splitmix.h"
#include "stats/verify.h"

namespace lunvo {
namespace {

using V = std::vector<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Draw : testing::SplitMix {
  // An index-like value in thousandths, 0.200 to 1.799.
  float index() { return static_cast<float>(200 + static_cast<int>(next() % 1600)) / 1000.0f; }
};

// An actual series of n index values and an estimate that follows it loosely. kWide scales
// each pair by a power of ten from 1e-3 to 1e3, so that the 64-bit sums of their squares and
// products are rounded and differ with the order of their terms. kOffset adds 999 to every
// value: values near 1000 whose spread is a thousandth of their size, so that against a
// reference mean of 0 the sums of squares and products nearly cancel in RE's and CE's
// differences, and the last bits of the sums, which change with the order of their terms,
// reach the 32-bit results.
enum class Kind { kIndex, kWide, kOffset };
struct Pairs {
  V actual, estimate;
};
Pairs pairs(int n, std::uint64_t seed, Kind kind = Kind::kIndex) {
  Draw d{seed};
  Pairs p;
  for (int i = 0; i < n; ++i) {
    const float scale =
        kind == Kind::kWide ? std::pow(10.0f, static_cast<float>(static_cast<int>(d.next() % 7) - 3)) : 1.0f;
    const float offset = kind == Kind::kOffset ? 999.0f : 0.0f;
    p.actual.push_back(offset + scale * d.index());
    p.estimate.push_back(0.5f * p.actual.back() + 0.5f * (offset + scale * d.index()));
  }
  return p;
}

// The plain form: every replicate drawn pair after pair from the reset seeds, its RE and CE by
// rece, the medians by mfs; with every replicate's RE and CE.
struct Plain {
  ReCeMedians medians;
  V re, ce;
};
Plain plain_crosval2(const V& actual, const V& estimate, float mean) {
  const int n = static_cast<int>(actual.size());
  RandomSeeds seeds;
  Plain p;
  V a(actual.size()), e(actual.size());
  for (int rep = 0; rep < BOOTSTRAP_REPLICATES; ++rep) {
    for (int j = 0; j < n; ++j) {
      int k = static_cast<int>(static_cast<float>(n) * seeds.next()) + 1;
      if (k > n) k = n;
      a[static_cast<std::size_t>(j)] = actual[static_cast<std::size_t>(k - 1)];
      e[static_cast<std::size_t>(j)] = estimate[static_cast<std::size_t>(k - 1)];
    }
    const ReCe r = rece(a, e, mean);
    p.re.push_back(r.re);
    p.ce.push_back(r.ce);
  }
  V re = p.re, ce = p.ce;
  p.medians = {mfs(re).median, mfs(ce).median};
  return p;
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The bit patterns of the values in increasing order of the patterns: the same list for the
// same values in any order.
std::vector<std::uint32_t> sorted_bits(std::span<const float> values) {
  std::vector<std::uint32_t> b;
  for (float v : values) b.push_back(bits(v));
  std::sort(b.begin(), b.end());
  return b;
}

// Equal bits (a median that is not a number only needs to be one: verify takes it as 0).
::testing::AssertionResult same_bits(float actual, float expected) {
  if (std::isnan(expected) ? std::isnan(actual) : bits(actual) == bits(expected))
    return ::testing::AssertionSuccess();
  char text[160];
  std::snprintf(text, sizeof text, "%.9g (0x%08x) where %.9g (0x%08x) was expected", static_cast<double>(actual),
                bits(actual), static_cast<double>(expected), bits(expected));
  return ::testing::AssertionFailure() << text;
}

struct Recorded {
  const char* name;
  V actual, estimate;
  float mean;
  std::uint32_t re, ce;  // the medians' bits
};
void PrintTo(const Recorded& c, std::ostream* os) { *os << c.name; }

std::vector<Recorded> recorded_cases() {
  const Pairs forty = pairs(40, 1);
  const Pairs capacity = pairs(RESAMPLE_PAIRS, 2);
  const Pairs seventy = pairs(70, 3);
  V nan_actual = forty.actual;
  nan_actual[7] = kNaN;
  const V nine(forty.estimate.begin(), forty.estimate.begin() + 9);
  return {
      {"Forty", forty.actual, forty.estimate, 1.0f, 0x3ed8a28f, 0x3ece167e},
      {"FortyReferenceAboveTheYears", forty.actual, forty.estimate, 1.25f, 0x3f1a55b8, 0x3ece167e},
      {"SeventyYears", seventy.actual, seventy.estimate, 0.98f, 0x3ef0d8ce, 0x3eec1810},
      {"AsManyPairsAsTheArraysHold", capacity.actual, capacity.estimate, 1.0f, 0x3ee93479, 0x3ee7cd63},
      {"OnePair", V{1.2f}, V{0.9f}, 1.0f, 0xbfa00000, 0x00000000},
      {"TwoPairs", V{1.2f, 0.7f}, V{0.9f, 0.8f}, 1.0f, 0x3e6c4eb7, 0x3e4cccc0},
      {"ThreePairs", V{1.2f, 0.7f, 1.1f}, V{0.9f, 0.8f, 1.3f}, 1.0f, 0x33800000, 0x33b6db62},
      // Every actual value equal: no CE can be formed (0); RE against another mean.
      {"ConstantActual", V(9, 1.5f), nine, 1.0f, 0xbe9bca68, 0x00000000},
      // Every actual value the reference mean: no RE can be formed (0).
      {"ActualAtTheReferenceMean", V(9, 1.0f), nine, 1.0f, 0x00000000, 0x00000000},
      // Every estimate the reference mean: the RE of every replicate is a zero.
      {"EstimatesAtTheReferenceMean", V(forty.actual.begin(), forty.actual.begin() + 11), V(11, 1.0f), 1.0f,
       0x00000000, 0xbd7ef33e},
      // A pair that is not a number: the replicates that draw it are not numbers either, and
      // here they are more than half.
      {"ANaNAmongForty", nan_actual, forty.estimate, 1.0f, 0x7fc00000, 0x7fc00000},
      {"ANaNInThree", V{1.2f, kNaN, 1.1f}, V{0.9f, 0.8f, 1.3f}, 1.0f, 0x7fc00000, 0x7fc00000},
  };
}

class RecordedMedians : public ::testing::TestWithParam<Recorded> {};

TEST_P(RecordedMedians, SameBitsAsRecorded) {
  const Recorded& c = GetParam();
  ResampleScratch scratch;
  const ReCeMedians m = crosval2(c.actual, c.estimate, c.mean, scratch);
  EXPECT_TRUE(same_bits(m.re, std::bit_cast<float>(c.re)));
  EXPECT_TRUE(same_bits(m.ce, std::bit_cast<float>(c.ce)));
}

INSTANTIATE_TEST_SUITE_P(Crosval2, RecordedMedians, ::testing::ValuesIn(recorded_cases()),
                         [](const ::testing::TestParamInfo<Recorded>& info) { return std::string(info.param.name); });

// crosval2 on the scratch against the plain form: the medians and every replicate's RE and CE
// (the arrays hold them, in some order) to the bit.
void expect_plain_bits(const Pairs& p, float mean, ResampleScratch& scratch) {
  const Plain expected = plain_crosval2(p.actual, p.estimate, mean);
  const ReCeMedians m = crosval2(p.actual, p.estimate, mean, scratch);
  ASSERT_TRUE(same_bits(m.re, expected.medians.re)) << "RE";
  ASSERT_TRUE(same_bits(m.ce, expected.medians.ce)) << "CE";
  if (p.actual.empty()) return;
  const std::span<const float> re(scratch.re.data(), BOOTSTRAP_REPLICATES);
  const std::span<const float> ce(scratch.ce.data(), BOOTSTRAP_REPLICATES);
  ASSERT_EQ(sorted_bits(re), sorted_bits(expected.re)) << "the replicates' RE";
  ASSERT_EQ(sorted_bits(ce), sorted_bits(expected.ce)) << "the replicates' CE";
}

// Random series of lengths from none to the arrays' capacity, of index values, of values over
// six orders of magnitude and of values near 1000 against a reference mean of 0, against the
// plain form: rising lengths on one scratch and falling ones on another, so that whatever a call
// keeps for later calls, a longer series or a shorter one after it, cannot change a result.
TEST(Crosval2, SameBitsAsThePlainFormAtEveryLength) {
  struct Series {
    int n;
    Kind kind;
  };
  std::vector<Series> series;
  for (int n = 0; n < RESAMPLE_PAIRS; n += (n < 40 ? 1 : 7))
    for (Kind kind : {Kind::kIndex, Kind::kWide, Kind::kOffset}) series.push_back({n, kind});
  series.push_back({RESAMPLE_PAIRS, Kind::kWide});
  series.push_back({RESAMPLE_PAIRS, Kind::kOffset});
  for (bool rising : {true, false}) {
    ResampleScratch scratch;
    for (std::size_t i = 0; i < series.size(); ++i) {
      const Series& s = series[rising ? i : series.size() - 1 - i];
      const Pairs p = pairs(s.n, 100 + static_cast<std::uint64_t>(s.n), s.kind);
      const std::vector<float> means =
          s.kind == Kind::kOffset ? std::vector<float>{0.0f} : std::vector<float>{1.0f, s.n > 0 ? p.actual[0] : 0.5f};
      for (float mean : means) {
        SCOPED_TRACE(std::to_string(s.n) +
                     (s.kind == Kind::kWide     ? " pairs over six orders of magnitude"
                      : s.kind == Kind::kOffset ? " pairs near 1000"
                                                : " pairs") +
                     ", reference mean " + std::to_string(mean));
        expect_plain_bits(p, mean, scratch);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace lunvo
