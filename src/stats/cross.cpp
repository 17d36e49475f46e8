#include "stats/cross.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "common/capacity.h"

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

}  // namespace

void cross(MatView x, int n, int nv, const CrossResults& out, int standardize, int print, OutFile& listing) {
  if (nv < 0 || n < 0) throw std::logic_error("cross: negative size");
  if (nv > 0 &&
      (n > x.ld || nv > x.cols || nv > out.r.ld || nv > out.r.cols ||
       out.means.size() < static_cast<std::size_t>(nv) || out.sds.size() < static_cast<std::size_t>(nv)))
    throw std::logic_error("cross: block larger than its storage");

  std::span<float> sum = out.means;  // the running column sums until the end
  for (int j = 1; j <= nv; ++j) {
    sum[j - 1] = 0.0f;
    std::fill_n(out.r.col(j), nv, 0.0f);
  }

  // t x(k,j) - S(j) of the current row, formed once per row and column.
  std::vector<float> dev(static_cast<std::size_t>(nv));
  float t = 0.0f;
  for (int k = 1; k <= n; ++k) {
    for (int j = 1; j <= nv; ++j) sum[j - 1] = sum[j - 1] + x(k, j);
    t = t + 1.0f;
    if (k == 1) continue;
    const float d = t * t - t;
    for (int j = 1; j <= nv; ++j) dev[j - 1] = t * x(k, j) - sum[j - 1];
    for (int l = 1; l <= nv; ++l) {
      float* rl = out.r.col(l);
      const float dl = dev[l - 1];
      for (int j = 1; j <= nv; ++j) rl[j - 1] = rl[j - 1] + (dl * dev[j - 1]) / d;
    }
  }

  const bool print_moments = print == 1 || print == 3;
  const float fn = static_cast<float>(n);
  for (int j = 1; j <= nv; ++j) {
    out.means[j - 1] = sum[j - 1] / fn;
    out.sds[j - 1] = std::sqrt(out.r(j, j) / fn);
  }
  if (print_moments) print_means(out, nv, listing);

  // R(j,i) = (R(j,i) / n) / (sd(i) sd(j)), walked down each column.
  for (int i = 1; i <= nv; ++i) {
    float* ri = out.r.col(i);
    const float sdi = out.sds[i - 1];
    for (int j = 1; j <= nv; ++j) ri[j - 1] = (ri[j - 1] / fn) / (sdi * out.sds[j - 1]);
  }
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
