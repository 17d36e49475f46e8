/*
 * Works out sample moments, approximate upper-tail probabilities and decade printouts of a series,
 * each as a free function with no shared state. moment makes two passes in single precision: the
 * first finds the mean, the second sums the powers of the deviations. prob turns its statistic
 * into an F ratio, maps that to a normal deviate and asks normal_tail for the tail. prtdat groups
 * the values into lines of ten years, padding the first decade before the first year.
 */
#include "stats/moment.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace lunvo {

Moments moment(std::span<const float> x, Sink& io) {
  const float fn = static_cast<float>(x.size());
  // Only reports the problem; with 0 or 1 values the divisions below by fn or fn - 1 go ahead
  // regardless.
  if (x.size() <= 1) io.wait_line("N must be at least 2");

  Moments m;
  float sum = 0.0f;
  for (const float v : x) sum = sum + v;
  m.mean = sum / fn;

  float adev = 0.0f;
  float var = 0.0f;
  float skew = 0.0f;
  float kurt = 0.0f;
  for (const float v : x) {
    const float d = v - m.mean;
    adev = adev + std::fabs(d);
    // p is raised one power at a time from d squared, so each deviation costs three
    // multiplications for the square, cube and fourth power.
    float p = d * d;
    var = var + p;
    p = p * d;
    skew = skew + p;
    p = p * d;
    kurt = kurt + p;
  }
  m.adev = adev / fn;
  m.variance = var / (fn - 1.0f);
  m.sd = std::sqrt(m.variance);
  if (m.variance != 0.0f) {
    m.skewness = skew / (fn * (m.sd * m.sd * m.sd));
    m.kurtosis = kurt / (fn * (m.variance * m.variance)) - 3.0f;
  } else {
    m.skewness = skew;
    m.kurtosis = kurt;
    io.wait_line("no skew or kurtosis when zero variance");
  }
  return m;
}

namespace {

// Upper tail of the standard normal distribution at z >= 0 (Abramowitz and Stegun 26.2.17).
float normal_tail(float z) {
  const float e = -(z * z) / 2.0f;
  // Returns 0 without calling exp, since a value this far down has no single-precision result.
  if (e < -124.0f) return 0.0f;
  const float t = 1.0f / (1.0f + 0.2316419f * z);
  return 0.3989423f * std::exp(e) * t *
         (0.3193815f + t * (-0.3565638f + t * (1.781478f + t * (-1.821256f + t * 1.330274f))));
}

}  // namespace

float prob(ProbKind kind, float statistic, int df1, int df2) {
  float f = 0.0f;
  float n1 = static_cast<float>(df1);
  float n2 = static_cast<float>(df2);
  switch (kind) {
    case ProbKind::kNormal:
      return 2.0f * normal_tail(std::fabs(statistic));
    case ProbKind::kT:
      if (df1 <= 0) return 1.0f;
      // A t with df degrees of freedom, squared, is an F with 1 and df degrees of freedom, hence
      // the swap of n1 into n2.
      f = statistic * statistic;
      n2 = n1;
      n1 = 1.0f;
      break;
    case ProbKind::kF:
      if (statistic < 0.0f || df1 <= 0 || df2 <= 0) return 1.0f;
      f = statistic;
      break;
    case ProbKind::kChiSquare:
    default:
      if (statistic < 0.0f || df1 <= 0) return 1.0f;
      // Chi-square over its degrees of freedom is an F with that numerator and an effectively
      // infinite denominator.
      f = statistic / n1;
      n2 = 1e10f;  // an infinite denominator
      break;
  }
  if (n2 * n1 * f == 0.0f) return 1.0f;
  if (std::isinf(f)) return 0.0f;

  // For example, F = 0.5 on (3, 10) becomes 2.0 on (10, 3), and the answer is 1 minus that ratio's
  // tail.
  const bool below_one = f < 1.0f;
  float ratio = f;
  if (below_one) {
    ratio = 1.0f / f;
    std::swap(n1, n2);
  }

  float tail = 0.0f;  // an infinite ratio (from a tiny F) has no tail
  if (!std::isinf(ratio)) {
    // Paulson's cube-root approximation (Abramowitz and Stegun 26.6.15).
    const float a1 = 2.0f / n1 / 9.0f;
    const float a2 = 2.0f / n2 / 9.0f;
    const float z = ((1.0f - a2) * std::pow(ratio, 1.0f / 3.0f) - 1.0f + a1) /
                    std::sqrt(std::fabs(a2 * std::pow(ratio, 2.0f / 3.0f) + a1));
    float az = std::fabs(z);
    if (n2 <= 3.0f) {
      const float z2 = az * az;
      az = az * (1.0f + 0.08f * (z2 * z2) / (n2 * n2 * n2));
    }
    const float q = normal_tail(az);
    tail = z >= 0.0f ? q : 1.0f - q;
  }
  return below_one ? 1.0f - tail : tail;
}

void prtdat(std::span<const float> x, int first_year, OutFile& out, bool thousandths) {
  if (x.empty()) return;
  // The decade that holds the first year (years before 0 included).
  const int slot0 = ((first_year % 10) + 10) % 10;
  int decade = first_year - slot0;

  // (v + 0.0005) * 1000 truncated; values beyond the integer range (all of which overflow the
  // I7 field anyway) are held at its ends, a NaN at the top.
  auto thousandth = [](float v) {
    const float s = (v + 0.0005f) * 1000.0f;
    if (!(s < 2147483647.0f)) return std::numeric_limits<int>::max();
    if (!(s > -2147483648.0f)) return std::numeric_limits<int>::min();
    return static_cast<int>(s);
  };

  std::vector<float> values;
  std::vector<int> ints;
  std::size_t next = 0;
  int slot = slot0;
  while (next < x.size()) {
    values.clear();
    ints.clear();
    for (int k = 0; k < slot; ++k) {  // only the first decade starts late
      values.push_back(-99.9f);
      ints.push_back(-99999);
    }
    for (; slot < 10 && next < x.size(); ++slot, ++next) {
      values.push_back(x[next]);
      ints.push_back(thousandth(x[next]));
    }
    // Both vectors are always filled, so the flag only picks the layout.
    if (thousandths) {
      out.put("(i5,10i7)", decade, ints);
    } else {
      out.put("(i5,10f7.3)", decade, values);
    }
    decade += 10;
    slot = 0;
  }
}

}  // namespace lunvo
