/*
 * Association and location statistics for float series: Pearson correlation with its regression
 * line, Tukey biweight location and scale, a robust correlation built from biweight scales,
 * Spearman rank correlation with tie corrections, Kendall's tau and a two-sample t test with
 * unequal variances. Sorting is one heapsort, used by sort and by sort2, which carries a second
 * vector along. spear ranks copies of its series through sort2 and crank. robcor calls biwgt four
 * times on its work vectors, because biwgt sorts its input in place. Probabilities come from prob.
 */
#include "stats/assoc.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "stats/moment.h"

namespace lunvo {
namespace {

// Biweight fields that an early return does not compute are left as NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A vector indexed 1..n, as the formulas are written.
template <class T>
struct Vec1 {
  std::span<T> v;
  T& operator[](int i) const {
    assert(i >= 1 && static_cast<std::size_t>(i) <= v.size());
    return v[static_cast<std::size_t>(i - 1)];
  }
};

void require(bool ok, const char* what) {
  if (!ok) throw std::logic_error(what);
}

// The integer part of a real, held at the ends of the integer range; 0 for a NaN.
int integer_part(float v) {
  // A NaN here yields 0, so tutest then asks prob for zero degrees of freedom.
  if (std::isnan(v)) return 0;
  // The float constant is 2^31, so a direct cast at or beyond either bound would overflow int.
  if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Ascending heapsort of x, applying every exchange to y as well when y is not empty.
void heapsort(std::span<float> x, std::span<float> y) {
  const std::size_t n = x.size();
  if (n < 2) return;
  auto exchange = [&](std::size_t a, std::size_t b) {
    std::swap(x[a], x[b]);
    // Swapping y in the same step keeps each (x, y) pair together, which spear relies on.
    if (!y.empty()) std::swap(y[a], y[b]);
  };
  // Moves element `root` down the max-heap held in x[0 .. end).
  auto sift_down = [&](std::size_t root, std::size_t end) {
    for (;;) {
      std::size_t child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && x[child] < x[child + 1]) ++child;
      if (!(x[root] < x[child])) return;
      exchange(root, child);
      root = child;
    }
  };
  // Builds the max-heap from the last parent down to the root; start-- > 0 visits n/2 - 1 .. 0
  // without an unsigned wrap.
  for (std::size_t start = n / 2; start-- > 0;) sift_down(start, n);
  for (std::size_t end = n - 1; end > 0; --end) {
    // Moves the current maximum to the end and shrinks the heap by one, so x ends ascending.
    exchange(0, end);
    sift_down(0, end);
  }
}

}  // namespace

Line pearsn(std::span<const float> x, std::span<const float> y) {
  require(y.size() == x.size(), "pearsn: series of different lengths");
  const float fn = static_cast<float>(x.size());
  float sx = 0.0f;
  float sy = 0.0f;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx = sx + x[i];
    sy = sy + y[i];
  }
  const float xbar = sx / fn;
  const float ybar = sy / fn;
  float sxx = 0.0f;
  float syy = 0.0f;
  float sxy = 0.0f;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float dx = x[i] - xbar;
    const float dy = y[i] - ybar;
    sxx = sxx + dx * dx;
    syy = syy + dy * dy;
    sxy = sxy + dx * dy;
  }
  Line line;
  line.r = sxy / std::sqrt(sxx * syy);
  // The n - 1 divisors cancel, so b = sxy / sxx. Example: x = 1,2,3 and y = 2,4,6 give sxx = 2,
  // syy = 8, sxy = 4, so r = 1, b = 2 and a = 4 - 2*2 = 0.
  line.b = line.r * std::sqrt(syy / (fn - 1.0f)) / std::sqrt(sxx / (fn - 1.0f));
  line.a = ybar - line.b * xbar;
  return line;
}

// Sorts x_in in place and overwrites work_in.
Biweight biwgt(std::span<float> x_in, std::span<float> work_in, float k) {
  constexpr double kZero = 0.0;
  constexpr float kOne = 1.0f;
  constexpr float kFive = 5.0f;
  constexpr float kTol = 0.001f;

  const int n = static_cast<int>(x_in.size());
  require(work_in.size() >= x_in.size(), "biwgt: work vector shorter than the sample");
  Biweight r;
  r.location = r.scale = r.std_error = r.var_ratio = kNaN;
  // The message is always blank-padded or cut to 80 characters.
  r.message.assign(80, ' ');
  auto say = [&r](std::string_view text) {
    r.message.assign(text);
    r.message.resize(80, ' ');
  };
  if (n <= 0) {
    // -999 is the location returned for an empty sample; the other three fields stay NaN.
    r.location = -999.0f;
    say("FATAL ERROR: N IS ZERO OR NEGATIVE");
    return r;
  }
  if (n == 1) {
    // The median is the value; one value has no classical standard deviation.
    r.location = x_in[0];
    r.var_ratio = -999.0f;
    say("WARNING ERROR: N = 1, NO MEAN OR VARIANCE COMPUTED");
    return r;
  }

  const Vec1<float> x{x_in};
  const Vec1<float> w{work_in.first(x_in.size())};
  const float fn = static_cast<float>(n);
  // The caller's sample is reordered here.
  sort(x_in);
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) sum = sum + x[i];
  const float mean = sum / fn;
  float ss = 0.0f;
  for (int i = 1; i <= n; ++i) ss = ss + (x[i] - mean) * (x[i] - mean);
  const float variance = ss / (fn - 1.0f);

  // For odd n both indices point to the middle value; for even n they point to the two central
  // values, e.g. n = 6 gives 3 and 4.
  const int m1 = (n + 1) / 2;
  const int m2 = n - m1 + 1;
  const float median = (x[m1] + x[m2]) / 2.0f;
  r.location = median;
  for (int i = 1; i <= n; ++i) w[i] = std::fabs(x[i] - median);
  sort(work_in.first(x_in.size()));
  // The MAD is the median of the absolute deviations from the median, taken with the same m1 and
  // m2 after sorting w.
  const float mad = (w[m1] + w[m2]) / 2.0f;

  // The MAD reaches 0 when at least half the values equal the median. var_ratio is then 1 whenever
  // the variance is positive.
  if (mad <= 0.0f) {
    // No biweight scale: the classical one, with the median as the location.
    say("FATAL ERROR: MAD .LE. 0");
    r.scale = std::sqrt(variance);
    r.std_error = r.scale / std::sqrt(fn);
    r.var_ratio = variance / (r.scale * r.scale);
    return r;
  }
  if (n <= 5) {
    // For n <= 5 the scale is 1.5 times the MAD, no iteration runs, and var_ratio stays NaN.
    r.scale = mad * 3.0f * 0.5f;
    r.std_error = r.scale / std::sqrt(fn);
    return r;
  }

  // Location: Newton-like steps from the median, until a step of at most TOL. A NaN step
  // fails the test and ends the loop; 100 rounds end it in any case.
  const float h = k * mad;
  float previous = 0.0f;
  do {
    previous = r.location;
    ++r.iterations;
    double numerator = kZero;
    double denominator = kZero;
    for (int i = 1; i <= n; ++i) {
      const float u = (x[i] - previous) / h;
      if (std::fabs(u) < kOne) {
        const float a = kOne - u * u;
        const float b = kOne - kFive * u * u;
        numerator = numerator + a * a * u;
        denominator = denominator + a * b;
      }
    }
    // The step is h times the weighted sum over the derivative sum; the double sums hold float
    // products.
    r.location = static_cast<float>(previous + (numerator / denominator) * h);
  } while (std::fabs(r.location - previous) > kTol && r.iterations < kBiweightMaxRounds);

  // Scale, with the fixed tuning constant 9.
  const float c = kBiweightTuning * mad;
  double s = kZero;
  double d = kZero;
  for (int i = 1; i <= n; ++i) {
    const float dev = x[i] - r.location;
    const float u = dev / c;
    if (std::fabs(u) < kOne) {
      const float a = kOne - u * u;
      const float a2 = a * a;
      s = s + dev * dev * (a2 * a2);
      d = d + a * (kOne - kFive * u * u);
    }
  }
  // The scale is sqrt(n * sum dev^2 (1 - u^2)^4) / sqrt(d (d - 1)), summed only over |u| < 1.
  r.scale = static_cast<float>(std::sqrt(n * s / (d * (d - 1.0))));
  r.std_error = r.scale / std::sqrt(fn);
  // var_ratio compares the classical variance with the squared biweight scale.
  r.var_ratio = variance / (r.scale * r.scale);
  return r;
}

Line robcor(std::span<const float> x, std::span<const float> y, const RobcorWork& work, float k) {
  const std::size_t n = x.size();
  require(y.size() == n && work.w1.size() >= n && work.w2.size() >= n && work.w3.size() >= n &&
              work.w4.size() >= n,
          "robcor: series or work vectors of different lengths");
  const std::span<float> w1 = work.w1.first(n), w2 = work.w2.first(n), w3 = work.w3.first(n),
                         w4 = work.w4.first(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The inputs are copied because biwgt sorts what it is given; w2 and w4 serve as its work
    // vectors.
    w1[i] = x[i];
    w3[i] = y[i];
  }
  const Biweight bx = biwgt(w1, w2, k);
  const Biweight by = biwgt(w3, w4, k);
  for (std::size_t i = 0; i < n; ++i) {
    // The values are divided by the biweight scales without subtracting the locations.
    const float u = x[i] / bx.scale;
    const float v = y[i] / by.scale;
    w1[i] = u + v;
    w3[i] = u - v;
  }
  const float sp = biwgt(w1, w2, k).scale;
  const float sm = biwgt(w3, w4, k).scale;
  Line line;
  // For unit-scale u and v, (s(u+v)^2 - s(u-v)^2) / (s(u+v)^2 + s(u-v)^2) equals their
  // correlation; the line uses the biweight scales and locations.
  line.r = (sp * sp - sm * sm) / (sp * sp + sm * sm);
  line.b = line.r * by.scale / bx.scale;
  line.a = by.location - line.b * bx.location;
  return line;
}

void sort(std::span<float> x) { heapsort(x, {}); }

void sort2(std::span<float> x, std::span<float> y) {
  require(y.size() >= x.size(), "sort2: second vector shorter than the first");
  heapsort(x, y.first(x.size()));
}

// Expects w sorted ascending and replaces each value by its rank, giving tied runs their mean
// rank. Returns the sum of t^3 - t over the tied runs. Example: 1,2,2,5 becomes 1, 2.5, 2.5, 4 and
// returns 6.
float crank(std::span<float> w_in) {
  const int n = static_cast<int>(w_in.size());
  const Vec1<float> w{w_in};
  float s = 0.0f;
  int j = 1;
  while (j < n) {
    if (w[j + 1] != w[j]) {
      w[j] = static_cast<float>(j);
      ++j;
      continue;
    }
    int jt = j + 1;
    while (jt <= n && w[jt] == w[j]) ++jt;
    const int t = jt - j;  // values j .. jt-1 are tied
    const float rank = static_cast<float>(2 * j + t - 1) / 2.0f;
    for (int i = j; i < jt; ++i) w[i] = rank;
    const float tf = static_cast<float>(t);
    s = s + (tf * tf * tf - tf);
    j = jt;
  }
  // When a tied run ends at n, j is n + 1 and this assignment is skipped.
  if (j == n) w[n] = static_cast<float>(n);
  return s;
}

Spearman spear(std::span<const float> x, std::span<const float> y, std::span<float> w1_in,
               std::span<float> w2_in) {
  const std::size_t nz = x.size();
  require(y.size() == nz && w1_in.size() >= nz && w2_in.size() >= nz,
          "spear: series or work vectors of different lengths");
  const std::span<float> w1 = w1_in.first(nz), w2 = w2_in.first(nz);
  for (std::size_t i = 0; i < nz; ++i) {
    w1[i] = x[i];
    w2[i] = y[i];
  }
  // The second sort orders by y while carrying the x ranks, so each pair's two ranks stay aligned
  // for d.
  sort2(w1, w2);
  const float sf = crank(w1);
  sort2(w2, w1);
  const float sg = crank(w2);

  Spearman s;
  for (std::size_t j = 0; j < nz; ++j) s.d = s.d + (w1[j] - w2[j]) * (w1[j] - w2[j]);

  const int n = static_cast<int>(nz);
  const float en = static_cast<float>(n);
  const float e = en * en * en - en;
  // The expected d and its variance include the tie sums sf and sg; zd is referred to the normal
  // distribution.
  const float expected_d = e / 6.0f - (sf + sg) / 12.0f;
  const float fac = (1.0f - sf / e) * (1.0f - sg / e);
  // (n+1)^2 (n-1) n^2 / 36 fac with each power formed before the products.
  const float var_d = (en + 1.0f) * (en + 1.0f) * (en - 1.0f) * (en * en) / 36.0f * fac;
  s.zd = (s.d - expected_d) / std::sqrt(var_d);
  s.prob_d = prob(ProbKind::kNormal, s.zd, 0);

  s.rs = (1.0f - (6.0f / e) * (s.d + (sf + sg) / 12.0f)) / std::sqrt(fac);
  const float den = (1.0f - s.rs) * (1.0f + s.rs);
  // A |rs| of 1 or more gives an infinite t with the sign of rs.
  if (den <= 0.0f) {
    s.t = std::copysign(std::numeric_limits<float>::infinity(), s.rs);
  } else {
    s.t = s.rs * std::sqrt((en - 2.0f) / den);
  }
  s.prob_rs = prob(ProbKind::kT, s.t, n - 2);
  return s;
}

// Each pair counts toward nx unless x is tied, and toward ny unless y is tied; only pairs tied in
// neither add to the score. Example: three concordant values give score 3, nx = ny = 3, tau = 1,
// var = 22/54 and z of about 1.57.
Kendall kendl1(std::span<const float> x, std::span<const float> y) {
  require(y.size() == x.size(), "kendl1: series of different lengths");
  const std::size_t n = x.size();
  long long nx = 0;
  long long ny = 0;
  long long score = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const float a1 = x[i] - x[j];
      const float a2 = y[i] - y[j];
      const float aa = a1 * a2;
      if (aa != 0.0f) {
        ++nx;
        ++ny;
        score += aa > 0.0f ? 1 : -1;
      } else {
        if (a1 != 0.0f) ++nx;
        if (a2 != 0.0f) ++ny;
      }
    }
  }
  Kendall k;
  const float en = static_cast<float>(n);
  k.tau = static_cast<float>(score) / std::sqrt(static_cast<float>(nx) * static_cast<float>(ny));
  const float var = (4.0f * en + 10.0f) / (9.0f * en * (en - 1.0f));
  k.z = k.tau / std::sqrt(var);
  k.prob = prob(ProbKind::kNormal, k.z, 0);
  return k;
}

MeanVar avevar(std::span<const float> x) {
  const float fn = static_cast<float>(x.size());
  MeanVar mv;
  float sum = 0.0f;
  for (const float v : x) sum = sum + v;
  mv.mean = sum / fn;
  float ss = 0.0f;
  for (const float v : x) ss = ss + (v - mv.mean) * (v - mv.mean);
  // Sample variance, with divisor n - 1.
  mv.variance = ss / (fn - 1.0f);
  return mv;
}

TTest tutest(std::span<const float> xa, std::span<const float> xb) {
  const MeanVar a = avevar(xa);
  const MeanVar b = avevar(xb);
  const float na = static_cast<float>(xa.size());
  const float nb = static_cast<float>(xb.size());
  const float qa = a.variance / na;
  const float qb = b.variance / nb;
  TTest t;
  t.t = (a.mean - b.mean) / std::sqrt(qa + qb);
  // Welch-Satterthwaite degrees of freedom, truncated toward zero. Example: na = nb = 10 with both
  // variances 4 gives qa = qb = 0.4 and df = 0.64 / (2 * 0.16 / 9) = 18.
  const float df = (qa + qb) * (qa + qb) / (qa * qa / (na - 1.0f) + qb * qb / (nb - 1.0f));
  t.prob = prob(ProbKind::kT, t.t, integer_part(df));
  return t;
}

}  // namespace lunvo
