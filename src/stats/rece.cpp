// Reduction of error and coefficient of efficiency, their bootstrap and leave-one-out
// variants, the median and fourths of a sample and the Wichmann-Hill generator.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "stats/assoc.h"
#include "stats/verify.h"

namespace lunvo {
namespace {

void require(bool ok, const char* what) {
  if (!ok) throw std::logic_error(what);
}

// Copies every pair but the k-th (0-based) of a and b to the front of a_out and b_out.
void leave_out(std::span<const float> a, std::span<const float> b, std::size_t k, std::span<float> a_out,
               std::span<float> b_out) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i == k) continue;
    a_out[j] = a[i];
    b_out[j] = b[i];
    ++j;
  }
}

// What one pair adds to rece's sums, with d = actual - M and f = estimate - M in 64-bit: d and
// f, d^2 and f^2, d f and (d - f)^2, two to a lane pair. Lanes get exactly the scalar
// operations, so a sum worked lane by lane has the bits of the scalar sum.
using Two = double __attribute__((vector_size(16)));
struct PairTerms {
  Two first;   // d, f
  Two second;  // d^2, f^2
  Two third;   // d f, (d - f)^2
};

PairTerms pair_terms(float actual, float estimate, double m) {
  const double d = static_cast<double>(actual) - m;
  const double f = static_cast<double>(estimate) - m;
  return {Two{d, f}, Two{d * d, f * f}, Two{d * f, (d - f) * (d - f)}};
}

// rece's sums over the pairs added so far, in the order added, and whether every actual value
// so far equals the first.
struct ReceSums {
  Two first{0.0, 0.0};
  Two second{0.0, 0.0};
  Two third{0.0, 0.0};
  bool constant = true;

  void add(const PairTerms& t) {
    first = first + t.first;
    second = second + t.second;
    third = third + t.third;
  }
};

// RE and CE from the sums of `count` pairs; see rece.
ReCe rece_of(const ReceSums& s, std::size_t count) {
  const double sum_d = s.first[0];
  const double sum_f = s.first[1];
  const double sum_dd = s.second[0];
  const double sum_ff = s.second[1];
  const double sum_df = s.third[0];
  const double sum_ee = s.third[1];  // squared differences d - f, the squared errors
  const double n = static_cast<double>(count);
  const double dbar = sum_d / n;
  const double fbar = sum_f / n;

  ReCe r;
  if (sum_dd != 0.0) {  // otherwise every actual value is the reference mean: RE stays 0
    r.term1 = static_cast<float>(-sum_ff / sum_dd);
    r.term2 = static_cast<float>(2.0 * n * dbar * fbar / sum_dd);
    r.term3 = static_cast<float>(2.0 * (sum_df - n * dbar * fbar) / sum_dd);
    r.re = (r.term2 + r.term1) + r.term3;
  }
  if (!s.constant) r.ce = static_cast<float>(1.0 - sum_ee / (sum_dd - n * dbar * dbar));
  return r;
}

// The pair a draw u takes of n (0-based): trunc(n u), n u formed in 32-bit, never past the last.
inline int drawn_pair(float u, float fn, int last) {
  const int k = static_cast<int>(fn * u);
  return k < last ? k : last;
}

// Replicates first .. first + B - 1 of a bootstrap side by side: at each draw every replicate
// adds the pair it draws, so each replicate's sums are added in its own draw order. The draws
// of replicate r are u[r n .. r n + n - 1]; n > 0.
template <int B>
void replicates(int first, std::span<const float> u, std::span<const float> actual, const PairTerms* terms,
                ResampleScratch& scratch) {
  const std::size_t n = actual.size();
  const int count = static_cast<int>(n);
  const float fn = static_cast<float>(count);
  std::int32_t pair[B][RESAMPLE_PAIRS];
  for (int l = 0; l < B; ++l) {
    const float* draws = u.data() + static_cast<std::size_t>(first + l) * n;
    for (int j = 0; j < count; ++j) pair[l][j] = drawn_pair(draws[j], fn, count - 1);
  }
  ReceSums sums[B];
  for (std::size_t j = 0; j < n; ++j) {
    for (int l = 0; l < B; ++l) sums[l].add(terms[pair[l][j]]);
  }
  for (int l = 0; l < B; ++l) {
    // Constant while every actual value drawn equals the first one drawn (a first one that is
    // not a number equals nothing); the first that differs settles it.
    const float a0 = actual[pair[l][0]];
    for (std::size_t j = 0; j < n && sums[l].constant; ++j) sums[l].constant = actual[pair[l][j]] == a0;
    const ReCe r = rece_of(sums[l], n);
    scratch.re[static_cast<std::size_t>(first + l)] = r.re;
    scratch.ce[static_cast<std::size_t>(first + l)] = r.ce;
  }
}

// The median of the replicates' values, with the bits mfs gives it (the middle one of the sorted
// values). A partial ordering finds that value where only one set of bits can be it: when every
// value is a number (mfs sets the others after the numbers) and the middle one is not a zero
// (0 and -0 compare equal, and only the sort knows which it leaves in the middle).
float replicate_median(std::span<float> x) {
  static_assert(BOOTSTRAP_REPLICATES % 2 == 1, "one middle value");
  constexpr std::size_t middle = BOOTSTRAP_REPLICATES / 2;
  std::array<float, BOOTSTRAP_REPLICATES> v;
  bool numbers = true;
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = x[i];
    numbers = numbers && !std::isnan(v[i]);
  }
  if (numbers) {
    std::nth_element(v.begin(), v.begin() + middle, v.end());
    const float m = v[middle];
    if (m != 0.0f) return (m + m) / 2.0f;  // mfs's (x[h+1] + x[n-h]) / 2, h = n div 2
  }
  return mfs(x).median;
}

}  // namespace

std::span<const float> StartDraws::first(std::size_t count) {
  if (u_.size() < count) {
    u_.reserve(count);
    while (u_.size() < count) u_.push_back(seeds_.next());
  }
  return {u_.data(), count};
}

float RandomSeeds::next() {
  // AS 183: each seed is a multiplicative congruential generator; the products stay below
  // 2^23, so 32-bit integers hold them.
  x = 171 * x % 30269;
  if (x < 0) x += 30269;
  y = 172 * y % 30307;
  if (y < 0) y += 30307;
  z = 170 * z % 30323;
  if (z < 0) z += 30323;
  const float u = static_cast<float>(y) / 30307.0f + static_cast<float>(x) / 30269.0f +
                  static_cast<float>(z) / 30323.0f;
  return u - std::trunc(u);
}

ReCe rece(std::span<const float> actual, std::span<const float> estimate, float reference_mean) {
  require(estimate.size() == actual.size(), "rece: series of different lengths");
  const double m = reference_mean;
  ReceSums sums;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    sums.add(pair_terms(actual[i], estimate[i], m));
    sums.constant = sums.constant && actual[i] == actual[0];
  }
  return rece_of(sums, actual.size());
}

Fourths mfs(std::span<float> x) {
  const std::size_t n = x.size();
  if (n == 0) return {};
  std::size_t numbers = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isnan(x[i])) std::swap(x[numbers++], x[i]);
  }
  sort(x.first(numbers));

  auto at = [&x](std::size_t i) { return x[i - 1]; };  // 1-based
  const std::size_t h = n / 2;
  const std::size_t m = (n + 1) / 2;
  const std::size_t k = m / 2;
  Fourths f;
  f.median = (at(h + 1) + at(n - h)) / 2.0f;
  f.lower = (at(k + 1) + at(m - k)) / 2.0f;
  f.upper = (at(n - m + k + 1) + at(n - k)) / 2.0f;
  f.spread = f.upper - f.lower;
  f.min = at(1);
  f.max = at(n);
  return f;
}

ReCeMedians crosval2(std::span<const float> actual, std::span<const float> estimate, float reference_mean,
                     ResampleScratch& scratch) {
  const std::size_t n = actual.size();
  require(estimate.size() == n, "crosval2: series of different lengths");
  require(n <= static_cast<std::size_t>(RESAMPLE_PAIRS), "crosval2: more pairs than the resample arrays hold");
  if (n == 0) return {};  // every replicate empty: its RE and CE are 0
  const std::span<const float> u = scratch.draws.first(BOOTSTRAP_REPLICATES * n);
  // What each pair adds to a replicate's sums, formed once for all the replicates that draw it.
  std::array<PairTerms, RESAMPLE_PAIRS> terms;
  for (std::size_t i = 0; i < n; ++i) terms[i] = pair_terms(actual[i], estimate[i], reference_mean);

  constexpr int kSide = 4;  // replicates side by side
  int rep = 0;
  for (; rep + kSide <= BOOTSTRAP_REPLICATES; rep += kSide)
    replicates<kSide>(rep, u, actual, terms.data(), scratch);
  for (; rep < BOOTSTRAP_REPLICATES; ++rep) replicates<1>(rep, u, actual, terms.data(), scratch);

  ReCeMedians med;
  med.re = replicate_median(std::span<float>(scratch.re.data(), BOOTSTRAP_REPLICATES));
  med.ce = replicate_median(std::span<float>(scratch.ce.data(), BOOTSTRAP_REPLICATES));
  return med;
}

ReCe crosval(std::span<const float> predictor, std::span<const float> predictand, float reference_mean,
             ResampleScratch& scratch) {
  const std::size_t n = predictor.size();
  require(predictand.size() == n, "crosval: series of different lengths");
  require(n <= static_cast<std::size_t>(RESAMPLE_PAIRS), "crosval: more pairs than the sample arrays hold");
  if (n == 0) return {};
  const std::span<float> x(scratch.actual.data(), n - 1);
  const std::span<float> y(scratch.estimate.data(), n - 1);
  for (std::size_t k = 0; k < n; ++k) {
    leave_out(predictor, predictand, k, x, y);
    const Line line = pearsn(x, y);
    scratch.fitted[k] = line.a + line.b * predictor[k];
  }
  return rece(predictand, std::span<const float>(scratch.fitted.data(), n), reference_mean);
}

ReCeMedians crosval1(std::span<const float> actual, std::span<const float> estimate, float reference_mean,
                     ResampleScratch& scratch) {
  const std::size_t n = actual.size();
  require(estimate.size() == n, "crosval1: series of different lengths");
  require(n <= static_cast<std::size_t>(RESAMPLE_PAIRS), "crosval1: more pairs than the sample arrays hold");
  if (n == 0) return {};
  const std::span<float> a(scratch.actual.data(), n - 1);
  const std::span<float> e(scratch.estimate.data(), n - 1);
  for (std::size_t k = 0; k < n; ++k) {
    leave_out(actual, estimate, k, a, e);
    const ReCe r = rece(a, e, reference_mean);
    scratch.re[k] = r.re;
    scratch.ce[k] = r.ce;
  }
  ReCeMedians med;
  med.re = mfs(std::span<float>(scratch.re.data(), n)).median;
  med.ce = mfs(std::span<float>(scratch.ce.data(), n)).median;
  return med;
}

}  // namespace lunvo
