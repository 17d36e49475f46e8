// Reduction of error and coefficient of efficiency, their bootstrap and leave-one-out
// variants, the median and fourths of a sample and the Wichmann-Hill generator.
#include <cmath>
#include <cstddef>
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

}  // namespace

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
  double sum_d = 0.0;
  double sum_f = 0.0;
  double sum_dd = 0.0;
  double sum_ff = 0.0;
  double sum_df = 0.0;
  double sum_ee = 0.0;  // squared differences d - f, the squared errors
  bool constant = true;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const double d = static_cast<double>(actual[i]) - m;
    const double f = static_cast<double>(estimate[i]) - m;
    sum_d = sum_d + d;
    sum_f = sum_f + f;
    sum_dd = sum_dd + d * d;
    sum_ff = sum_ff + f * f;
    sum_df = sum_df + d * f;
    sum_ee = sum_ee + (d - f) * (d - f);
    constant = constant && actual[i] == actual[0];
  }
  const double n = static_cast<double>(actual.size());
  const double dbar = sum_d / n;
  const double fbar = sum_f / n;

  ReCe r;
  if (sum_dd != 0.0) {  // otherwise every actual value is the reference mean: RE stays 0
    r.term1 = static_cast<float>(-sum_ff / sum_dd);
    r.term2 = static_cast<float>(2.0 * n * dbar * fbar / sum_dd);
    r.term3 = static_cast<float>(2.0 * (sum_df - n * dbar * fbar) / sum_dd);
    r.re = (r.term2 + r.term1) + r.term3;
  }
  if (!constant) r.ce = static_cast<float>(1.0 - sum_ee / (sum_dd - n * dbar * dbar));
  return r;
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
  scratch.seeds.reset();
  const int count = static_cast<int>(n);
  const float fn = static_cast<float>(count);
  const std::span<float> a(scratch.actual.data(), n);
  const std::span<float> e(scratch.estimate.data(), n);
  for (int rep = 0; rep < BOOTSTRAP_REPLICATES; ++rep) {
    for (std::size_t j = 0; j < n; ++j) {
      const float nu = fn * scratch.seeds.next();
      int k = static_cast<int>(nu) + 1;
      if (k > count) k = count;
      a[j] = actual[static_cast<std::size_t>(k - 1)];
      e[j] = estimate[static_cast<std::size_t>(k - 1)];
    }
    const ReCe r = rece(a, e, reference_mean);
    scratch.re[static_cast<std::size_t>(rep)] = r.re;
    scratch.ce[static_cast<std::size_t>(rep)] = r.ce;
  }
  ReCeMedians med;
  med.re = mfs(std::span<float>(scratch.re.data(), BOOTSTRAP_REPLICATES)).median;
  med.ce = mfs(std::span<float>(scratch.ce.data(), BOOTSTRAP_REPLICATES)).median;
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
