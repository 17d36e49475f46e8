#pragma once
// Autocorrelations, partial autocorrelations and their two-standard-error bands.
#include <span>

namespace lunvo {

// acf: for the series x (n = x.size() values) and lags 1..nlag+1 (each output holds at least
// nlag + 1 values):
// - the series is standardised in place (mean and standard deviation with divisor n) and
//   restored at the end as s z + mean, so the caller gets back the restored values;
// - r(k) = sum over t = k+1..n of z(t-k) z(t), divided by n;
// - partial autocorrelations by the Durbin-Levinson recursion;
// - Bartlett's bands: 2 / sqrt(n), then 2 sqrt(1 + 2 (r(1)^2 + ... + r(k-1)^2)) / sqrt(n).
// All sums are 32-bit, in series order.
//
// Deliberate guard: a series without variance (a constant one) is left exactly as it was and
// gets zero autocorrelations and partial autocorrelations, where standardising and restoring it
// would turn every value into a not-a-number.
void acf(std::span<float> x, int nlag, std::span<float> r, std::span<float> pacf, std::span<float> band);

}  // namespace lunvo
