#include "stats/cross.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "common/capacity.h"
#include "stats/lanes.h"

namespace lunvo {
namespace {

void print_means(const CrossResults& out, int nv, OutFile& listing) {
  listing.put("(/t10,'var      means      standard deviations'/)");
  for (int j = 1; j <= nv; ++j) listing.put("(t10,i3,f11.4,f18.4)", j, out.means[j - 1], out.sds[j - 1]);
}

void print_matrix(const CrossResults& out, int nv, OutFile& listing) {
  listing.put("(/t10,'correlation matrix')");
  std::vector<int> numbers;
  std::vector<float> row;
  for (int k1 = 1; k1 <= nv; k1 += 10) {
    const int k2 = std::min(k1 + 9, nv);
    numbers.clear();
    for (int k = k1; k <= k2; ++k) numbers.push_back(k);
    listing.put("(/t11,10i7/)", numbers);
    for (int i = 1; i <= nv; ++i) {
      row.clear();
      for (int k = k1; k <= k2; ++k) row.push_back(out.r(i, k));
      listing.put("(t10,i3,10f7.3)", i, row);
    }
  }
}

// Rows of deviations, dev(k, j) = t x(k,j) - S(j) with t = k and S(j) the running sum of
// column j through row k, stored row by row (dev[(k - 1) * nv + j - 1]); the sums end in sum.
// Each column's sum runs down its rows in order, a tile of columns at a time.
void deviations(MatView x, int n, int nv, std::span<float> sum, std::vector<float>& dev) {
  constexpr int kTile = 16;
  for (int j0 = 1; j0 <= nv; j0 += kTile) {
    const int j1 = std::min(j0 + kTile - 1, nv);
    for (int j = j0; j <= j1; ++j) sum[j - 1] = 0.0f;
    float t = 0.0f;
    for (int k = 1; k <= n; ++k) {
      t = t + 1.0f;
      float* row = &dev[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nv)];
      for (int j = j0; j <= j1; ++j) {
        const float v = x(k, j);
        sum[j - 1] = sum[j - 1] + v;
        row[j - 1] = t * v - sum[j - 1];
      }
    }
  }
}

// R(j,l) += (dev(k,l) dev(k,j)) / (t t - t) over rows k = 2..n in order, for the lower
// triangle j >= l of a tile of R that stays in cache while every row passes.
void accumulate_tile(const std::vector<float>& dev, int n, int nv, MatView r, int l0, int l1, int j0, int j1) {
  float t = 1.0f;
  for (int k = 2; k <= n; ++k) {
    t = t + 1.0f;
    const float d = t * t - t;
    const float* row = &dev[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nv)];
    for (int l = l0; l <= l1; ++l) {
      const float dl = row[l - 1];
      float* rl = r.col(l);
      int j = std::max(j0, l);
      for (; j + kLanes - 1 <= j1; j += kLanes)
        store_lanes(rl + j - 1, load_lanes(rl + j - 1) + (dl * load_lanes(row + j - 1)) / d);
      for (; j <= j1; ++j) rl[j - 1] = rl[j - 1] + (dl * row[j - 1]) / d;
    }
  }
}

}  // namespace

// The sums of products are formed for the lower triangle only, tile by tile, and the upper
// triangle is copied from it at the end: (a b) / d and (b a) / d are the same number, so the
// square is what the full pass would give, element for element.
void cross(MatView x, int n, int nv, const CrossResults& out, int standardize, int print, OutFile& listing) {
  if (nv < 0 || n < 0) throw std::logic_error("cross: negative size");
  if (nv > 0 &&
      (n > x.ld || nv > x.cols || nv > out.r.ld || nv > out.r.cols ||
       out.means.size() < static_cast<std::size_t>(nv) || out.sds.size() < static_cast<std::size_t>(nv)))
    throw std::logic_error("cross: block larger than its storage");

  std::span<float> sum = out.means;  // the running column sums until the end
  std::vector<float> dev(static_cast<std::size_t>(n) * static_cast<std::size_t>(nv));
  deviations(x, n, nv, sum, dev);
  for (int l = 1; l <= nv; ++l) std::fill(out.r.col(l) + l - 1, out.r.col(l) + nv, 0.0f);
  constexpr int kTile = 64;
  for (int l0 = 1; l0 <= nv; l0 += kTile) {
    const int l1 = std::min(l0 + kTile - 1, nv);
    for (int j0 = l0; j0 <= nv; j0 += kTile)
      accumulate_tile(dev, n, nv, out.r, l0, l1, j0, std::min(j0 + kTile - 1, nv));
  }

  const bool print_moments = print == 1 || print == 3;
  const float fn = static_cast<float>(n);
  for (int j = 1; j <= nv; ++j) {
    out.means[j - 1] = sum[j - 1] / fn;
    out.sds[j - 1] = std::sqrt(out.r(j, j) / fn);
  }
  if (print_moments) print_means(out, nv, listing);

  // R(j,i) = (R(j,i) / n) / (sd(i) sd(j)) down each column of the lower triangle, then the
  // upper triangle from it, in tiles that stay in cache.
  for (int i = 1; i <= nv; ++i) {
    float* ri = out.r.col(i);
    const float sdi = out.sds[i - 1];
    for (int j = i; j <= nv; ++j) ri[j - 1] = (ri[j - 1] / fn) / (sdi * out.sds[j - 1]);
  }
  for (int i0 = 1; i0 <= nv; i0 += kTile)
    for (int j0 = i0; j0 <= nv; j0 += kTile)
      for (int i = i0; i <= std::min(i0 + kTile - 1, nv); ++i)
        for (int j = std::max(j0, i + 1); j <= std::min(j0 + kTile - 1, nv); ++j) out.r(i, j) = out.r(j, i);
  if (print == 2 || print == 3) print_matrix(out, nv, listing);

  if (standardize == kCrossKeep) return;
  for (int j = 1; j <= nv; ++j) {
    const float divisor = standardize == kCrossStandardise ? out.sds[j - 1] : 1.0f;
    const float mean = out.means[j - 1];
    float* xj = x.col(j);
    for (int i = 0; i < n; ++i) {
      if (xj[i] <= MISSING_VALUE) continue;
      xj[i] = (xj[i] - mean) / divisor;
    }
  }
}

}  // namespace lunvo
