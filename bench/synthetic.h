#pragma once
// Realistic synthetic series for the benchmark: autocorrelated in time and correlated in
// space. Sites lie on a grid of rows x cols cells; each year's shocks are smoothed over the
// neighbouring cells, and each site follows an AR(1) process driven by its smoothed shock.
// Deterministic for a seed, on any machine.
#include <cmath>
#include <cstdint>
#include <vector>

#include "../tests/support/splitmix.h"

namespace lunvo::bench {

// splitmix64 (the tests' generator): small, fast and the same everywhere.
struct Draw : testing::SplitMix {
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  // A standard normal deviate (Box-Muller; one of the pair).
  double normal() {
    const double u = 1.0 - uniform();
    const double v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
};

struct FieldShape {
  int years = 0;
  int sites = 0;
  double ar = 0.5;       // lag-one autocorrelation of each site
  int radius = 2;        // cells of spatial smoothing on each side
  double mean = 1.0;     // level and spread of the values
  double spread = 0.3;
  std::uint64_t seed = 1;
};

// years x sites values, column-major (site j's years are contiguous).
inline std::vector<float> synthetic_field(const FieldShape& f) {
  const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(f.sites))));
  const int rows = (f.sites + cols - 1) / cols;
  Draw draw{f.seed};
  std::vector<double> shock(static_cast<std::size_t>(rows) * cols);
  std::vector<double> smooth(shock.size());
  std::vector<double> level(static_cast<std::size_t>(f.sites), 0.0);
  std::vector<float> x(static_cast<std::size_t>(f.years) * f.sites);
  const double innovation = std::sqrt(1.0 - f.ar * f.ar);
  for (int t = -20; t < f.years; ++t) {  // 20 years of spin-up
    for (double& s : shock) s = draw.normal();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        double sum = 0;
        int count = 0;
        for (int dr = -f.radius; dr <= f.radius; ++dr)
          for (int dc = -f.radius; dc <= f.radius; ++dc) {
            const int rr = r + dr, cc = c + dc;
            if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
            sum += shock[static_cast<std::size_t>(rr) * cols + cc];
            ++count;
          }
        smooth[static_cast<std::size_t>(r) * cols + c] = sum / std::sqrt(static_cast<double>(count));
      }
    for (int j = 0; j < f.sites; ++j) {
      level[j] = f.ar * level[j] + innovation * smooth[static_cast<std::size_t>(j)];
      if (t >= 0) x[static_cast<std::size_t>(j) * f.years + t] = static_cast<float>(f.mean + f.spread * level[j]);
    }
  }
  return x;
}

}  // namespace lunvo::bench
