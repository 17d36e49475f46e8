/*
 * Computes sample autocorrelations of a series, turns them into partial autocorrelations by the
 * Durbin-Levinson recursion, and derives Bartlett two-standard-error bands from the same
 * autocorrelations. The series is standardised in place for the lag sums and put back at the end.
 * Each output span receives values for lags 1 to nlag + 1.
 */
#include "stats/acf.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace lunvo {

void acf(std::span<float> x, int nlag, std::span<float> r, std::span<float> pacf, std::span<float> band) {
  const int lags = nlag + 1;
  // The check runs before x is touched, so an output that is too short leaves the series
  // unchanged; a negative nlag below -1 makes lags < 1 and throws as well.
  if (lags < 1 || r.size() < static_cast<std::size_t>(lags) || pacf.size() < static_cast<std::size_t>(lags) ||
      band.size() < static_cast<std::size_t>(lags))
    throw std::logic_error("acf: outputs shorter than nlag + 1");
  const std::size_t n = x.size();
  const float fn = static_cast<float>(n);

  float sum = 0.0f;
  for (const float v : x) sum = sum + v;
  const float mean = sum / fn;
  float ss = 0.0f;
  for (const float v : x) ss = ss + (v - mean) * (v - mean);
  const float s = std::sqrt(ss / fn);
  // The negated test also treats a NaN deviation as constant; every r(k) of a constant series then
  // stays 0, and so does every partial autocorrelation.
  const bool constant = !(s > 0.0f);
  if (!constant) {
    for (float& v : x) v = (v - mean) / s;
  }

  // r(k), 1-based in k.
  for (int k = 1; k <= lags; ++k) {
    float acc = 0.0f;
    if (!constant) {
      // The products pair z(t-k) with z(t) for t = k+1..n; n = 4 and k = 1 gives three products.
      // When k >= n the loop is empty and r(k) is 0.
      for (std::size_t t = static_cast<std::size_t>(k) + 1; t <= n; ++t) acc = acc + x[t - 1 - static_cast<std::size_t>(k)] * x[t - 1];
    }
    // The divisor is n at every lag, not n - k.
    r[static_cast<std::size_t>(k - 1)] = acc / fn;
  }
  const auto rk = [&](int k) { return r[static_cast<std::size_t>(k - 1)]; };

  // Durbin-Levinson: phi holds the coefficients of the order reached so far (1-based).
  std::vector<float> phi(static_cast<std::size_t>(lags) + 1, 0.0f);
  std::vector<float> before(static_cast<std::size_t>(lags) + 1, 0.0f);
  pacf[0] = rk(1);
  for (int k = 2; k <= lags; ++k) {
    // Order k - 1 from order k - 2.
    before = phi;
    const float last = pacf[static_cast<std::size_t>(k - 2)];
    phi[static_cast<std::size_t>(k - 1)] = last;
    for (int l = 1; l <= k - 2; ++l) {
      phi[static_cast<std::size_t>(l)] =
          before[static_cast<std::size_t>(l)] - last * before[static_cast<std::size_t>(k - 1 - l)];
    }
    float num = 0.0f;
    float den = 0.0f;
    for (int l = 1; l <= k - 1; ++l) {
      num = num + phi[static_cast<std::size_t>(l)] * rk(k - l);
      den = den + phi[static_cast<std::size_t>(l)] * rk(l);
    }
    // Example for k = 2: phi(1) = r(1), so pacf(2) = (r(2) - r(1)^2) / (1 - r(1)^2).
    pacf[static_cast<std::size_t>(k - 1)] = (rk(k) - num) / (1.0f - den);
  }

  const float root_n = std::sqrt(fn);
  band[0] = 2.0f / root_n;
  float squares = 0.0f;
  for (int k = 2; k <= lags; ++k) {
    squares = squares + rk(k - 1) * rk(k - 1);
    // Example: n = 100 and r(1) = 0.5 give band(2) = 2 sqrt(1.5) / 10, about 0.245.
    band[static_cast<std::size_t>(k - 1)] = 2.0f * std::sqrt(1.0f + 2.0f * squares) / root_n;
  }

  if (!constant) {
    for (float& v : x) v = s * v + mean;
  }
}

}  // namespace lunvo
