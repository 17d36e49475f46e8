#include "stats/cross.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <limits>
#include <stdexcept>
#include <vector>

#include "common/capacity.h"
#include "common/parallel.h"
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


// reciprocal_quotient on eight lanes: widened to 64 bits, multiplied, rounded back to 32.
__attribute__((target("avx512f"))) inline __m256 quotient(__m256 a, __m512d rd) {
  const __mmask8 all = 0xFF;  // the zero-masking forms: the plain ones trip a false warning of GCC 12
  return _mm512_maskz_cvtpd_ps(all, _mm512_mul_pd(_mm512_maskz_cvtps_pd(all, a), rd));
}

bool has_wide_vectors() { return has_wide_lanes() && __builtin_cpu_supports("avx512vl"); }

__attribute__((target("avx512f,avx512vl"))) void wide_quotients(const float* a, int n, double rd, float* q) {
  const __m512d r = _mm512_set1_pd(rd);
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(q + i, quotient(_mm256_loadu_ps(a + i), r));
  if (i == n) return;
  const __mmask8 lanes = static_cast<__mmask8>((1u << (n - i)) - 1u);
  _mm256_mask_storeu_ps(q + i, lanes, quotient(_mm256_maskz_loadu_ps(lanes, a + i), r));
}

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
  // The smallest non-zero and the largest magnitude of each row's deviations, and whether
  // they are all finite.
  float smallest[kPass], largest[kPass];
  bool finite[kPass];
  void take_bounds(int count) {
    for (int i = 0; i < count; ++i) {
      float small = std::numeric_limits<float>::infinity();
      float large = 0.0f;
      bool ok = true;
      for (int c = 0; c <= c1 - c0; ++c) {
        const float v = std::fabs(dev[i][c]);
        ok = ok && v <= std::numeric_limits<float>::max();
        small = v != 0.0f && v < small ? v : small;
        large = v > large ? v : large;
      }
      smallest[i] = small;
      largest[i] = large;
      finite[i] = ok;
    }
  }
};

// True when every product of a deviation of row i in `across` and one in `down`, divided by
// d[i], is exactly zero or a finite quotient of at least 2^-125, for every row i0..count-1 of
// the pass: then quotient() gives every term's bits. A non-zero exact product p >= 2^-123 d
// rounds to at least 2^-123 d (1 - 2^-24) > 2^-124 d; one of at most 2^127 stays finite, and
// d >= 2 keeps the quotients below 2^127.
bool rows_fit_reciprocal(const TileColumns& across, const TileColumns& down, int i0, int count, const float* d) {
  for (int i = i0; i < count; ++i) {
    if (!across.finite[i] || !down.finite[i] || !(d[i] >= 2.0f)) return false;
    if (static_cast<double>(across.largest[i]) * down.largest[i] > 0x1p127) return false;
    const double small = static_cast<double>(across.smallest[i]) * down.smallest[i];  // inf: no non-zero
    if (small < 0x1p-123 * d[i]) return false;
  }
  return true;
}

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

// Column l of the tile, rows j0..j1, by division.
void pass_column(float* rl, const TileColumns& across, int l, const TileColumns& rows, int j0, int j1, int i0,
                 int count, const float* d) {
  int j = j0;
  for (; j + 4 * kLanes - 1 <= j1; j += 4 * kLanes) pass_rows<4>(rl, across, l, rows, j, i0, count, d);
  for (; j + kLanes - 1 <= j1; j += kLanes) pass_rows<1>(rl, across, l, rows, j, i0, count, d);
  for (; j <= j1; ++j) {
    float acc = rl[j - 1];
    for (int i = i0; i < count; ++i) acc = acc + (across.dev[i][l - across.c0] * rows.dev[i][j - rows.c0]) / d[i];
    rl[j - 1] = acc;
  }
}

// The same with each quotient by the reciprocal rd[i] (rows_fit_reciprocal must hold), eight
// rows of R in a vector.
template <int kVectors>
__attribute__((target("avx512f"))) void pass_rows_wide(float* rl, const TileColumns& across, int l,
                                                      const TileColumns& down, int j, int i0, int count,
                                                      const double* rd) {
  __m256 acc[kVectors];
  for (int v = 0; v < kVectors; ++v) acc[v] = _mm256_loadu_ps(rl + j - 1 + v * 8);
  for (int i = i0; i < count; ++i) {
    const __m256 dl = _mm256_set1_ps(across.dev[i][l - across.c0]);
    const __m512d r = _mm512_set1_pd(rd[i]);
    const float* dj = &down.dev[i][j - down.c0];
    for (int v = 0; v < kVectors; ++v)
      acc[v] = _mm256_add_ps(acc[v], quotient(_mm256_mul_ps(dl, _mm256_loadu_ps(dj + v * 8)), r));
  }
  for (int v = 0; v < kVectors; ++v) _mm256_storeu_ps(rl + j - 1 + v * 8, acc[v]);
}

__attribute__((target("avx512f,avx512vl"))) void pass_column_wide(float* rl, const TileColumns& across, int l,
                                                                   const TileColumns& rows, int j0, int j1, int i0,
                                                                   int count, const double* rd) {
  int j = j0;
  for (; j + 4 * 8 - 1 <= j1; j += 4 * 8) pass_rows_wide<4>(rl, across, l, rows, j, i0, count, rd);
  for (; j + 8 - 1 <= j1; j += 8) pass_rows_wide<1>(rl, across, l, rows, j, i0, count, rd);
  if (j > j1) return;
  // The last rows, fewer than eight, in the lanes of one vector that a mask selects.
  const __mmask8 lanes = static_cast<__mmask8>((1u << (j1 - j + 1)) - 1u);
  __m256 acc = _mm256_maskz_loadu_ps(lanes, rl + j - 1);
  for (int i = i0; i < count; ++i) {
    const __m256 dl = _mm256_set1_ps(across.dev[i][l - across.c0]);
    const __m256 dj = _mm256_maskz_loadu_ps(lanes, &rows.dev[i][j - rows.c0]);
    acc = _mm256_add_ps(acc, quotient(_mm256_mul_ps(dl, dj), _mm512_set1_pd(rd[i])));
  }
  _mm256_mask_storeu_ps(rl + j - 1, lanes, acc);
}

// R(j,l) += (dev(k,l) dev(k,j)) / (t t - t) over rows k = 2..n in order, for the tile of
// columns l0..l1 and rows j0..j1 of R: its lower triangle j >= l when `lower`, else every row.
// The rows of x pass in groups; each group's terms are added to a few elements at a time held
// in registers. Each tile forms its columns' running sums afresh, by the same additions in the
// same order.
// The weights of the next `count` rows of a pass: the running row number t (counted in 32 bits,
// as the one-row-at-a-time sums count it) and t t - t, which divides each squared deviation.
void pass_weights(float& tk, int count, float* t, float* d) {
  for (int i = 0; i < count; ++i) {
    tk = tk + 1.0f;
    t[i] = tk;
    d[i] = tk * tk - tk;
  }
}

void accumulate_tile(MatView x, int n, MatView r, int l0, int l1, int j0, int j1, bool lower, bool wide) {
  TileColumns across(l0, l1);
  TileColumns down(j0, j1);
  const bool diagonal = j0 == l0;  // then the tile's rows are its columns
  const TileColumns& rows = diagonal ? across : down;
  float t[kPass];
  float d[kPass];
  double rd[kPass];
  float tk = 0.0f;
  for (int k0 = 1; k0 <= n; k0 += kPass) {
    const int count = std::min(kPass, n - k0 + 1);
    pass_weights(tk, count, t, d);
    for (int i = 0; i < count; ++i) rd[i] = 1.0 / static_cast<double>(d[i]);
    across.take_rows(x, k0, count, t);
    if (!diagonal) down.take_rows(x, k0, count, t);
    if (wide) {
      across.take_bounds(count);
      if (!diagonal) down.take_bounds(count);
    }
    const int i0 = k0 == 1 ? 1 : 0;  // the first row adds nothing
    const bool reciprocal = wide && rows_fit_reciprocal(across, rows, i0, count, d);
    for (int l = l0; l <= l1; ++l) {
      const int first = lower ? std::max(j0, l) : j0;
      if (reciprocal) {
        pass_column_wide(r.col(l), across, l, rows, first, j1, i0, count, rd);
      } else {
        pass_column(r.col(l), across, l, rows, first, j1, i0, count, d);
      }
    }
  }
}

// The sums of squared deviations (t x(k,c) - S(c))^2 / (t t - t) over rows k = 2..n of columns
// c0..c1, which the diagonal of R would hold, into diag[c - c0]: each the sum the diagonal
// element's tile forms, term for term.
void accumulate_diagonal(MatView x, int n, int c0, int c1, float* diag) {
  TileColumns columns(c0, c1);
  float t[kPass];
  float d[kPass];
  float tk = 0.0f;
  std::fill_n(diag, c1 - c0 + 1, 0.0f);
  for (int k0 = 1; k0 <= n; k0 += kPass) {
    const int count = std::min(kPass, n - k0 + 1);
    pass_weights(tk, count, t, d);
    columns.take_rows(x, k0, count, t);
    for (int i = k0 == 1 ? 1 : 0; i < count; ++i)
      for (int c = 0; c <= c1 - c0; ++c) diag[c] = diag[c] + (columns.dev[i][c] * columns.dev[i][c]) / d[i];
  }
}

// One piece of the correlation work: a block of columns of R, each zeroed from the diagonal
// down to row `rows`, then given its sums tile by tile, or a block of later columns whose rows
// 1..rows are zeroed and given their sums, and whose diagonal sums go to `diag`.
struct Piece {
  int l0, l1;
  bool later;
};

void accumulate_piece(MatView x, int n, int rows, const Piece& p, MatView r, float* diag, bool wide) {
  const bool lower = !p.later;
  for (int j0 = lower ? p.l0 : 1; j0 <= rows; j0 += kTile) {
    const int j1 = std::min(j0 + kTile - 1, rows);
    for (int l = p.l0; l <= p.l1; ++l) {
      const int first = lower ? std::max(j0, l) : j0;
      if (first <= j1) std::fill(r.col(l) + first - 1, r.col(l) + j1, 0.0f);
    }
    accumulate_tile(x, n, r, p.l0, p.l1, j0, j1, lower, wide);
  }
  if (p.later) accumulate_diagonal(x, n, p.l0, p.l1, diag + (p.l0 - rows - 1));
}

// Centres or standardises rows 1..n of columns 1..nv by the means and standard deviations found,
// passing over missing values.
void standardise_block(MatView x, int n, int nv, const CrossResults& out, int standardize) {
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

}  // namespace

bool reciprocal_quotients(std::span<const float> a, float d, std::span<float> q) {
  if (q.size() < a.size()) throw std::logic_error("reciprocal_quotients: fewer results than values");
  if (!has_wide_vectors()) return false;
  wide_quotients(a.data(), static_cast<int>(a.size()), 1.0 / static_cast<double>(d), q.data());
  return true;
}

// The sums of products of columns 1..rows are formed for their lower triangle only, tile by
// tile, and its upper triangle is copied from it at the end: (a b) / d and (b a) / d are the same
// number, so the square is what the full pass would give, element for element. Each later
// column c has its rows 1..rows formed as column c of R, the same products again, and its own
// sum of squares apart.
void cross_rows(MatView x, int n, int nv, int rows, const CrossResults& out, int standardize, Threads threads) {
  if (nv < 0 || n < 0 || rows < 0) throw std::logic_error("cross: negative size");
  if (rows > nv) throw std::logic_error("cross: more rows of correlations than columns");
  if (nv > 0 &&
      (n > x.ld || nv > x.cols || (rows > 0 && (rows > out.r.ld || nv > out.r.cols)) ||
       out.means.size() < static_cast<std::size_t>(nv) || out.sds.size() < static_cast<std::size_t>(nv)))
    throw std::logic_error("cross: block larger than its storage");

  std::vector<Piece> pieces;
  for (int l0 = 1; l0 <= rows; l0 += kTile) pieces.push_back({l0, std::min(l0 + kTile - 1, rows), false});
  for (int c0 = rows + 1; c0 <= nv; c0 += kTile) pieces.push_back({c0, std::min(c0 + kTile - 1, nv), true});
  std::vector<float> diag(static_cast<std::size_t>(nv - rows));
  const bool wide = has_wide_vectors();
  const auto work = [&](int, int item) {
    accumulate_piece(x, n, rows, pieces[static_cast<std::size_t>(item - 1)], out.r, diag.data(), wide);
  };
  const int count = static_cast<int>(pieces.size());
  const double piece_work = static_cast<double>(kTile) * std::max(rows, kTile) * n;
  const int workers = worker_threads(threads, count, piece_work, false);
  run_in_order(workers, count, 4 * workers, work, [](int) {});

  for (int j = 1; j <= nv; ++j) {
    const float* xj = x.col(j);
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) sum = sum + xj[k];
    out.means[j - 1] = sum;
  }
  const float fn = static_cast<float>(n);
  for (int j = 1; j <= nv; ++j) {
    out.means[j - 1] = out.means[j - 1] / fn;
    const float squares = j <= rows ? out.r(j, j) : diag[static_cast<std::size_t>(j - rows - 1)];
    out.sds[j - 1] = std::sqrt(squares / fn);
  }

  // R(j,i) = (R(j,i) / n) / (sd(i) sd(j)) down each column of the lower triangle and of the later
  // columns' rows, then the upper triangle from the lower, in tiles that stay in cache.
  for (int i = 1; i <= (rows > 0 ? nv : 0); ++i) {
    float* ri = out.r.col(i);
    const float sdi = out.sds[i - 1];
    if (i <= rows) {
      for (int j = i; j <= rows; ++j) ri[j - 1] = (ri[j - 1] / fn) / (sdi * out.sds[j - 1]);
    } else {
      for (int j = 1; j <= rows; ++j) ri[j - 1] = (ri[j - 1] / fn) / (out.sds[j - 1] * sdi);
    }
  }
  for (int i0 = 1; i0 <= rows; i0 += kTile)
    for (int j0 = i0; j0 <= rows; j0 += kTile)
      for (int i = i0; i <= std::min(i0 + kTile - 1, rows); ++i)
        for (int j = std::max(j0, i + 1); j <= std::min(j0 + kTile - 1, rows); ++j) out.r(i, j) = out.r(j, i);

  standardise_block(x, n, nv, out, standardize);
}

void cross(MatView x, int n, int nv, const CrossResults& out, int standardize, int print, OutFile& listing) {
  cross_rows(x, n, nv, nv, out, kCrossKeep, 1);
  if (print == 1 || print == 3) print_means(out, nv, listing);
  if (print == 2 || print == 3) print_matrix(out, nv, listing);
  standardise_block(x, n, nv, out, standardize);
}

}  // namespace lunvo
