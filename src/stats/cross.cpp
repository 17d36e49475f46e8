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

constexpr int kTile = 64;  // rows and columns of a tile of R
constexpr int kPass = 32;  // rows of x a tile takes at a time

// The running sums S(c) of columns c0..c1 of x, and the deviations t x(k,c) - S(c) (t = k)
// of the rows of the current pass, for one tile's columns.
struct TileColumns {
  int c0, c1;
  float sum[kTile];
  float dev[kPass][kTile];  // dev[i][c - c0]: row k0 + i of the pass

  TileColumns(int first, int last) : c0(first), c1(last) { std::fill_n(sum, kTile, 0.0f); }
  // Row by row, so that the columns' sums advance side by side.
  void take_rows(MatView x, int k0, int count, const float* t) {
    for (int i = 0; i < count; ++i) {
      const std::size_t row = static_cast<std::size_t>(k0 - 1 + i);
      for (int c = c0; c <= c1; ++c) {
        const float v = x.col(c)[row];
        sum[c - c0] = sum[c - c0] + v;
        dev[i][c - c0] = t[i] * v - sum[c - c0];
      }
    }
  }
};

// Rows j .. j + 4 kVectors - 1 of column l of R through the pass's rows i0..count-1, held in
// registers meanwhile: R(j,l) += (dev(l) dev(j)) / d row after row.
template <int kVectors>
void pass_rows(float* rl, const TileColumns& across, int l, const TileColumns& down, int j, int i0, int count,
               const float* d) {
  Lanes acc[kVectors];
  for (int v = 0; v < kVectors; ++v) acc[v] = load_lanes(rl + j - 1 + v * kLanes);
  for (int i = i0; i < count; ++i) {
    const float dl = across.dev[i][l - across.c0];
    const float* dj = &down.dev[i][j - down.c0];
    for (int v = 0; v < kVectors; ++v) acc[v] = acc[v] + (dl * load_lanes(dj + v * kLanes)) / d[i];
  }
  for (int v = 0; v < kVectors; ++v) store_lanes(rl + j - 1 + v * kLanes, acc[v]);
}

// R(j,l) += (dev(k,l) dev(k,j)) / (t t - t) over rows k = 2..n in order, for the lower
// triangle j >= l of the tile of columns l0..l1 and rows j0..j1 of R. The rows of x pass in
// groups; each group's terms are added to a few elements at a time held in registers. Each
// tile forms its columns' running sums afresh, by the same additions in the same order.
void accumulate_tile(MatView x, int n, MatView r, int l0, int l1, int j0, int j1) {
  TileColumns across(l0, l1);
  TileColumns down(j0, j1);
  const bool diagonal = j0 == l0;  // then the tile's rows are its columns
  const TileColumns& rows = diagonal ? across : down;
  float t[kPass];
  float d[kPass];
  float tk = 0.0f;
  for (int k0 = 1; k0 <= n; k0 += kPass) {
    const int count = std::min(kPass, n - k0 + 1);
    for (int i = 0; i < count; ++i) {
      tk = tk + 1.0f;
      t[i] = tk;
      d[i] = tk * tk - tk;
    }
    across.take_rows(x, k0, count, t);
    if (!diagonal) down.take_rows(x, k0, count, t);
    const int i0 = k0 == 1 ? 1 : 0;  // the first row adds nothing
    for (int l = l0; l <= l1; ++l) {
      float* rl = r.col(l);
      int j = std::max(j0, l);
      for (; j + 4 * kLanes - 1 <= j1; j += 4 * kLanes) pass_rows<4>(rl, across, l, rows, j, i0, count, d);
      for (; j + kLanes - 1 <= j1; j += kLanes) pass_rows<1>(rl, across, l, rows, j, i0, count, d);
      for (; j <= j1; ++j) {
        float acc = rl[j - 1];
        for (int i = i0; i < count; ++i) acc = acc + (across.dev[i][l - l0] * rows.dev[i][j - j0]) / d[i];
        rl[j - 1] = acc;
      }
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

  for (int l = 1; l <= nv; ++l) std::fill(out.r.col(l) + l - 1, out.r.col(l) + nv, 0.0f);
  for (int l0 = 1; l0 <= nv; l0 += kTile) {
    const int l1 = std::min(l0 + kTile - 1, nv);
    for (int j0 = l0; j0 <= nv; j0 += kTile) accumulate_tile(x, n, out.r, l0, l1, j0, std::min(j0 + kTile - 1, nv));
  }
  for (int j = 1; j <= nv; ++j) {
    const float* xj = x.col(j);
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) sum = sum + xj[k];
    out.means[j - 1] = sum;
  }

  const bool print_moments = print == 1 || print == 3;
  const float fn = static_cast<float>(n);
  for (int j = 1; j <= nv; ++j) {
    out.means[j - 1] = out.means[j - 1] / fn;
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
