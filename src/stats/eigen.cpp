#include "stats/eigen.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "stats/lanes.h"

namespace lunvo {
namespace {

// A vector indexed 1..n, as the procedures are written.
struct Vec1 {
  std::span<float> v;
  float& operator[](int i) const {
    assert(i >= 1 && static_cast<std::size_t>(i) <= v.size());
    return v[static_cast<std::size_t>(i - 1)];
  }
};

constexpr float kTol = 7.888609052210118e-31f;      // 2^-100: skip a Householder step below this
constexpr float kMacheps = 5.9604644775390625e-8f;  // 2^-24: relative precision

// The scalars of one Householder step on row i of the active block, read from row[0..l-1]
// = z(i, 1..l).
struct Reflector {
  bool skip;  // the sum of squares is negligible: no transformation
  float f;    // z(i, l)
  float g;    // the new sub-diagonal element
  float h;    // the step's divisor
};

Reflector reflector(const float* row, int l) {
  const float f = row[l - 1];
  float g = 0.0f;
  for (int k = 0; k < l - 1; ++k) g = g + row[k] * row[k];
  float h = g + f * f;
  if (g <= kTol) return {true, f, 0.0f, 0.0f};
  g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
  h = h - f * g;
  return {false, f, g, h};
}

// Copies the lower triangle of the leading n-by-n block into the upper, in tiles that stay in
// cache.
void mirror_lower(MatView z, int n) {
  constexpr int kTile = 64;
  for (int c0 = 1; c0 <= n; c0 += kTile) {
    const int c1 = std::min(c0 + kTile - 1, n);
    for (int r0 = 1; r0 <= c1; r0 += kTile) {
      const int r1 = std::min(r0 + kTile - 1, c1);
      for (int c = c0; c <= c1; ++c) {
        float* zc = z.col(c);
        for (int r = r0; r <= std::min(r1, c - 1); ++r) zc[r - 1] = z(c, r);
      }
    }
  }
}

// The rank-two update of column c (rows 1..l) of the symmetric active block:
// A(j,k) - u(j) q(k) - q(j) u(k) with j the larger and k the smaller of row and column, as the
// published procedure forms it for its lower triangle.
inline void update_column(float* __restrict col, int c, int l, const float* __restrict u,
                          const float* __restrict q) {
  const float uc = u[c - 1];
  const float qc = q[c - 1];
  for (int r = 0; r < c - 1; ++r) col[r] = col[r] - uc * q[r] - qc * u[r];
  for (int r = c - 1; r < l; ++r) col[r] = col[r] - u[r] * qc - q[r] * uc;
}

// sum[j] = sum[j] + col[j] * uk for j < l: one column's terms of the block-vector product.
inline void add_column_terms(float* __restrict sum, const float* __restrict col, float uk, int l) {
  for (int j = 0; j < l; ++j) sum[j] = sum[j] + col[j] * uk;
}

// The Householder reduction proper (tred2's first loop). The lower triangle ends holding the
// Householder vectors by rows, the upper triangle above each of them the vector divided by h.
void reduce(int n, Vec1 d, Vec1 e, MatView z, HtdqlScratch& scratch) {
  mirror_lower(z, n);
  std::vector<float>& u = scratch.u;
  std::vector<float>& next_u = scratch.next_u;
  std::vector<float>& p = scratch.product;
  u.resize(static_cast<std::size_t>(n));
  next_u.resize(u.size());
  p.resize(u.size());
  float* q = &e[1];     // q(j) = e(j) once the step has formed it
  bool have_p = false;  // p holds this step's block-vector product, formed by the last update
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    float* zi = z.col(i);
    const Reflector r = reflector(zi, l);
    if (r.skip) {
      e[i] = r.f;
      d[i] = 0.0f;
      have_p = false;
      continue;
    }
    e[i] = r.g;
    const float h = r.h;
    std::copy_n(zi, l, u.data());
    u[l - 1] = r.f - r.g;
    z(i, l) = u[l - 1];
    if (!have_p) {
      std::fill_n(p.data(), l, 0.0f);
      for (int k = 1; k <= l; ++k) add_column_terms(p.data(), z.col(k), u[k - 1], l);
    }
    float f = 0.0f;
    for (int j = 0; j < l; ++j) {
      const float v = u[j] / h;
      zi[j] = v;
      q[j] = p[j] / h;
      f = f + p[j] * v;
    }
    const float hh = f / (h + h);
    for (int j = 0; j < l; ++j) q[j] = q[j] - hh * u[j];

    // Column l first: it holds the next step's row, whose product is then formed column by
    // column as the update reaches each column.
    float* zl = z.col(l);
    update_column(zl, l, l, u.data(), q);
    have_p = false;
    Reflector next{true, 0.0f, 0.0f, 0.0f};
    if (l >= 2) next = reflector(zl, l - 1);
    if (!next.skip) {
      std::copy_n(zl, l - 1, next_u.data());
      next_u[l - 2] = next.f - next.g;
      std::fill_n(p.data(), l - 1, 0.0f);
    }
    for (int c = 1; c <= l - 1; ++c) {
      float* zc = z.col(c);
      update_column(zc, c, l, u.data(), q);
      if (!next.skip) add_column_terms(p.data(), zc, next_u[c - 1], l - 1);
    }
    have_p = !next.skip;
    d[i] = h;
  }
}

// The accumulation of the transformations (tred2's second loop). Step i transforms columns
// 1..i-1 of the growing orthogonal matrix with the Householder vector u(i) = z(i, 1..i-1) and
// u(i)/h = z(1..i-1, i): g = u(i)' z(., j), then z(., j) - g u(i)/h. Each column's steps
// depend only on the column itself, so panels of columns run through all steps in turn while
// the panel stays in cache; d(i) = 0 marks a step without a transformation.
void accumulate(int n, Vec1 d, MatView z, HtdqlScratch& scratch) {
  constexpr int kPanel = 16;
  std::vector<char>& transforms = scratch.transforms;
  std::vector<std::size_t>& at = scratch.at;
  transforms.assign(static_cast<std::size_t>(n) + 1, 0);
  at.assign(static_cast<std::size_t>(n) + 1, 0);
  std::size_t size = 0;
  for (int i = 1; i <= n; ++i) {
    transforms[i] = d[i] != 0.0f;
    d[i] = z(i, i);
    if (transforms[i]) {
      at[i] = size;
      size += static_cast<std::size_t>(i - 1);
    }
  }
  // Row i is overwritten by the panels, so the vectors are copied out first, a tile of
  // columns at a time.
  std::vector<float>& rows = scratch.rows;
  rows.resize(size);
  constexpr int kTile = 64;
  for (int k0 = 1; k0 <= n; k0 += kTile) {
    const int k1 = std::min(k0 + kTile - 1, n);
    for (int i = k0 + 1; i <= n; ++i) {
      if (!transforms[i]) continue;
      float* ui = &rows[at[i]];
      for (int k = k0; k <= std::min(k1, i - 1); ++k) ui[k - 1] = z(i, k);
    }
  }

  std::vector<float>& panel = scratch.panel;
  panel.resize(static_cast<std::size_t>(n) * kPanel);
  for (int j0 = 1; j0 <= n; j0 += kPanel) {
    const int width = std::min(kPanel, n - j0 + 1);
    // panel[(r - 1) * kPanel + w] is row r of column j0 + w: the unit column of step j.
    std::fill(panel.begin(), panel.end(), 0.0f);
    for (int w = 0; w < width; ++w) panel[static_cast<std::size_t>(j0 - 1 + w) * kPanel + w] = 1.0f;
    for (int i = j0 + 1; i <= n; ++i) {
      if (!transforms[i]) continue;
      const float* ui = &rows[at[i]];
      const float* vi = z.col(i);
      const int active = std::min(width, i - j0);  // columns j < i
      if (active == kPanel) {
        constexpr int kVectors = kPanel / kLanes;
        Lanes g[kVectors] = {};
        for (int k = 0; k < i - 1; ++k) {
          const float uk = ui[k];
          const float* row = &panel[static_cast<std::size_t>(k) * kPanel];
          for (int v = 0; v < kVectors; ++v) g[v] = g[v] + uk * load_lanes(row + v * kLanes);
        }
        for (int k = 0; k < i - 1; ++k) {
          const float vk = vi[k];
          float* row = &panel[static_cast<std::size_t>(k) * kPanel];
          for (int v = 0; v < kVectors; ++v) store_lanes(row + v * kLanes, load_lanes(row + v * kLanes) - g[v] * vk);
        }
      } else {
        float g[kPanel] = {};
        for (int k = 0; k < i - 1; ++k) {
          const float* row = &panel[static_cast<std::size_t>(k) * kPanel];
          for (int w = 0; w < active; ++w) g[w] = g[w] + ui[k] * row[w];
        }
        for (int k = 0; k < i - 1; ++k) {
          float* row = &panel[static_cast<std::size_t>(k) * kPanel];
          for (int w = 0; w < active; ++w) row[w] = row[w] - g[w] * vi[k];
        }
      }
    }
    for (int w = 0; w < width; ++w) {
      float* zj = z.col(j0 + w);
      for (int r = 0; r < n; ++r) zj[r] = panel[static_cast<std::size_t>(r) * kPanel + w];
    }
  }
}

// Householder reduction of the lower triangle of z to tridiagonal form: on return d holds the
// diagonal, e(2..n) the sub-diagonal, and z the accumulated orthogonal transformation.
//
// The published procedure walks the rows of the lower triangle, which in a column-major block
// are strided. Here every element sees the same operations in the same order, but the
// loops walk columns:
// - the active block is kept symmetric in both triangles, so that its row i is also its
//   column i;
// - the product of the active block with the Householder vector is summed over the columns
//   k = 1..l in turn, each column adding its term to every row's sum, which adds the terms
//   of each row in the published order; it is formed while the previous step updates those
//   columns, so that each step passes over the block once;
// - the accumulation of the transformations runs over panels of columns, each column a row of
//   a small panel held in cache, with the Householder vectors copied out beforehand.
void tred2(int n, Vec1 d, Vec1 e, MatView z, HtdqlScratch& scratch) {
  reduce(n, d, e, z, scratch);
  d[1] = 0.0f;
  e[1] = 0.0f;
  accumulate(n, d, z, scratch);
}

// The plane rotations of the QL sweeps, recorded as they are found and applied to z later in
// blocks of rows: the rotations of a sweep touch neighbouring columns one after the other,
// and each row of z goes through them in the order found, so applying many sweeps to a few
// rows at a time keeps those rows in cache and leaves every element's arithmetic unchanged.
class Rotations {
 public:
  Rotations(MatView z, int n, HtdqlScratch& scratch)
      : z_(z), n_(n), sweeps_(scratch.sweeps), cs_(scratch.cs), sn_(scratch.sn) {
    sweeps_.clear();
    cs_.clear();
    sn_.clear();
  }

  // A sweep from column m down to column l: rotation i (i = m-1 .. l) mixes columns i, i+1.
  void begin_sweep(int l, int m) {
    sweeps_.push_back(l);
    sweeps_.push_back(m);
  }
  void add(float cs, float sn) {
    cs_.push_back(cs);
    sn_.push_back(sn);
  }
  // Applies what was recorded once enough has gathered to be worth a pass over z.
  void apply_if_full() {
    if (cs_.size() >= kBatch) apply();
  }
  void apply() {
    constexpr int kRows = 16;
    constexpr int kBlock = 64;  // rows kept in cache while every recorded sweep passes
    for (int b0 = 0; b0 < n_; b0 += kBlock) {
      const int b1 = std::min(b0 + kBlock, n_);
      std::size_t at = 0;  // the sweep's first rotation in cs_, sn_
      for (std::size_t s = 0; s < sweeps_.size(); s += 2) {
        const Sweep sweep{sweeps_[s], sweeps_[s + 1], at};
        int r0 = b0;
        for (; r0 + kRows <= b1; r0 += kRows) sweep_rows<kRows>(sweep, r0, kRows);
        if (r0 < b1) sweep_rows<kRows>(sweep, r0, b1 - r0);
        at += static_cast<std::size_t>(sweep.m - sweep.l);
      }
    }
    sweeps_.clear();
    cs_.clear();
    sn_.clear();
  }

 private:
  struct Sweep {
    int l, m;
    std::size_t at;  // the rotation of column m-1 in cs_, sn_
  };
  static constexpr std::size_t kBatch = std::size_t{1} << 18;  // rotations, 2 MB

  // Rows r0 .. r0+count-1 (0-based) through the sweep; column i+1's new value is stored as
  // soon as it is known, column i's is carried to the next rotation.
  template <int kRows>
  void sweep_rows(const Sweep& s, int r0, int count) {
    float carry[kRows];
    const float* top = z_.col(s.m) + r0;
    for (int k = 0; k < count; ++k) carry[k] = top[k];
    constexpr int kVectors = kRows / kLanes;
    Lanes lanes[kVectors];
    for (int v = 0; v < kVectors; ++v) lanes[v] = load_lanes(carry + v * kLanes);
    std::size_t t = s.at;
    for (int i = s.m - 1; i >= s.l; --i, ++t) {
      const float cs = cs_[t];
      const float sn = sn_[t];
      const float* zi = z_.col(i) + r0;
      float* zi1 = z_.col(i + 1) + r0;
      if (count == kRows) {
        for (int v = 0; v < kVectors; ++v) {
          const Lanes x = load_lanes(zi + v * kLanes);
          const Lanes h = lanes[v];
          store_lanes(zi1 + v * kLanes, sn * x + cs * h);
          lanes[v] = cs * x - sn * h;
        }
      } else {
        for (int k = 0; k < count; ++k) {
          const float x = zi[k];
          const float h = carry[k];
          zi1[k] = sn * x + cs * h;
          carry[k] = cs * x - sn * h;
        }
      }
    }
    if (count == kRows)
      for (int v = 0; v < kVectors; ++v) store_lanes(carry + v * kLanes, lanes[v]);
    float* bottom = z_.col(s.l) + r0;
    for (int k = 0; k < count; ++k) bottom[k] = carry[k];
  }

  MatView z_;
  int n_;
  std::vector<int>& sweeps_;
  std::vector<float>& cs_;
  std::vector<float>& sn_;
};

// QL iteration with implicit shifts on the tridiagonal matrix (d, e); the rotations are
// applied to the columns of z. Returns false when an eigenvalue needs a 31st iteration, with
// every rotation found so far applied.
bool tql2(int n, Vec1 d, Vec1 e, MatView z, HtdqlScratch& scratch) {
  for (int i = 2; i <= n; ++i) e[i - 1] = e[i];
  e[n] = 0.0f;
  Rotations rotations(z, n, scratch);
  float f = 0.0f;
  float b = 0.0f;
  for (int l = 1; l <= n; ++l) {
    int iterations = 0;
    const float h0 = kMacheps * (std::fabs(d[l]) + std::fabs(e[l]));
    if (b < h0) b = h0;
    int m = l;
    while (m < n && !(std::fabs(e[m]) <= b)) ++m;
    if (m > l) {
      do {
        if (iterations == kHtdqlMaxIterations) {
          rotations.apply();
          return false;
        }
        ++iterations;
        // Shift.
        float g = d[l];
        float p = (d[l + 1] - g) / (2.0f * e[l]);
        float r = std::sqrt(p * p + 1.0f);
        d[l] = e[l] / (p < 0.0f ? p - r : p + r);
        float h = g - d[l];
        for (int i = l + 1; i <= n; ++i) d[i] = d[i] - h;
        f = f + h;
        // QL sweep.
        p = d[m];
        float cs = 1.0f;
        float sn = 0.0f;
        rotations.begin_sweep(l, m);
        for (int i = m - 1; i >= l; --i) {
          g = cs * e[i];
          h = cs * p;
          if (std::fabs(e[i]) > std::fabs(p)) {
            cs = p / e[i];
            r = std::sqrt(cs * cs + 1.0f);
            e[i + 1] = sn * e[i] * r;
            sn = 1.0f / r;
            cs = cs / r;
          } else {
            cs = e[i] / p;
            r = std::sqrt(cs * cs + 1.0f);
            e[i + 1] = sn * p * r;
            sn = cs / r;
            cs = 1.0f / r;
          }
          p = cs * d[i] - sn * g;
          d[i + 1] = h + sn * (cs * g + sn * d[i]);
          rotations.add(cs, sn);
        }
        rotations.apply_if_full();
        e[l] = sn * p;
        d[l] = cs * p;
      } while (!(std::fabs(e[l]) <= b));
    }
    d[l] = d[l] + f;
  }
  rotations.apply();
  return true;
}

// Selection sort of the pairs, largest first; among equal values the highest index wins.
void sort_descending(int n, Vec1 d, MatView z) {
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    float p = d[i];
    for (int j = i + 1; j <= n; ++j) {
      if (d[j] >= p) {
        k = j;
        p = d[j];
      }
    }
    if (k == i) continue;
    d[k] = d[i];
    d[i] = p;
    float* zi = z.col(i);
    float* zk = z.col(k);
    for (int r = 0; r < n; ++r) std::swap(zi[r], zk[r]);
  }
}

}  // namespace

void htdql(int& n, std::span<float> d, std::span<float> e, MatView z, OutFile& listing) {
  HtdqlScratch scratch;
  htdql(n, d, e, z, listing, scratch);
}

void htdql(int& n, std::span<float> d, std::span<float> e, MatView z, OutFile& listing, HtdqlScratch& scratch) {
  if (n <= 0) return;
  if (d.size() < static_cast<std::size_t>(n) || e.size() < static_cast<std::size_t>(n) || z.ld < n ||
      z.cols < n)
    throw std::logic_error("htdql: matrix larger than its storage");
  const Vec1 d1{d.first(static_cast<std::size_t>(n))};
  const Vec1 e1{e.first(static_cast<std::size_t>(n))};
  tred2(n, d1, e1, z, scratch);
  if (!tql2(n, d1, e1, z, scratch)) {
    listing.put("('0>>SBR HTDQL: EIGENVECTOR COMPUTATION TERMINATED',' AFTER 30 ITERATIONS')");
    n = 0;
    return;
  }
  sort_descending(n, d1, z);
}

void gmas(MatView z, int n, int m) {
  if (m > 0 && (n > z.ld || m > z.cols)) throw std::logic_error("gmas: block larger than its storage");
  for (int k = 1; k <= m; ++k) {
    float* zk = z.col(k);
    float positive = 0.0f;
    float negative = 0.0f;
    for (int i = 0; i < n; ++i) {
      if (zk[i] >= 0.0f) {
        positive = positive + zk[i] * zk[i];
      } else {
        negative = negative + zk[i] * zk[i];
      }
    }
    if (negative > positive) {
      for (int i = 0; i < n; ++i) zk[i] = -zk[i];
    }
  }
}

}  // namespace lunvo
