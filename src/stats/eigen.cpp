#include "stats/eigen.h"

#include <cassert>
#include <cmath>
#include <stdexcept>
#include <utility>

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

// Householder reduction of the lower triangle of z to tridiagonal form: on return d holds the
// diagonal, e(2..n) the sub-diagonal, and z the accumulated orthogonal transformation.
void tred2(int n, Vec1 d, Vec1 e, MatView z) {
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    float f = z(i, i - 1);
    float g = 0.0f;
    for (int k = 1; k <= i - 2; ++k) g = g + z(i, k) * z(i, k);
    float h = g + f * f;
    if (g <= kTol) {
      e[i] = f;
      h = 0.0f;
    } else {
      g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
      e[i] = g;
      h = h - f * g;
      z(i, i - 1) = f - g;
      f = 0.0f;
      for (int j = 1; j <= l; ++j) {
        z(j, i) = z(i, j) / h;
        g = 0.0f;
        for (int k = 1; k <= j; ++k) g = g + z(j, k) * z(i, k);
        for (int k = j + 1; k <= l; ++k) g = g + z(k, j) * z(i, k);
        e[j] = g / h;
        f = f + g * z(j, i);
      }
      const float hh = f / (h + h);
      for (int j = 1; j <= l; ++j) {
        f = z(i, j);
        g = e[j] = e[j] - hh * f;
        for (int k = 1; k <= j; ++k) z(j, k) = z(j, k) - f * e[k] - g * z(i, k);
      }
    }
    d[i] = h;
  }
  d[1] = 0.0f;
  e[1] = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    if (d[i] != 0.0f) {
      for (int j = 1; j <= l; ++j) {
        float g = 0.0f;
        for (int k = 1; k <= l; ++k) g = g + z(i, k) * z(k, j);
        for (int k = 1; k <= l; ++k) z(k, j) = z(k, j) - g * z(k, i);
      }
    }
    d[i] = z(i, i);
    z(i, i) = 1.0f;
    for (int j = 1; j <= l; ++j) z(i, j) = z(j, i) = 0.0f;
  }
}

// QL iteration with implicit shifts on the tridiagonal matrix (d, e); the rotations are
// applied to the columns of z. Returns false when an eigenvalue needs a 31st iteration.
bool tql2(int n, Vec1 d, Vec1 e, MatView z) {
  for (int i = 2; i <= n; ++i) e[i - 1] = e[i];
  e[n] = 0.0f;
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
        if (iterations == kHtdqlMaxIterations) return false;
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
          float* zi = z.col(i);
          float* zi1 = z.col(i + 1);
          for (int k = 0; k < n; ++k) {
            h = zi1[k];
            zi1[k] = sn * zi[k] + cs * h;
            zi[k] = cs * zi[k] - sn * h;
          }
        }
        e[l] = sn * p;
        d[l] = cs * p;
      } while (!(std::fabs(e[l]) <= b));
    }
    d[l] = d[l] + f;
  }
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
  if (n <= 0) return;
  if (d.size() < static_cast<std::size_t>(n) || e.size() < static_cast<std::size_t>(n) || z.ld < n ||
      z.cols < n)
    throw std::logic_error("htdql: matrix larger than its storage");
  const Vec1 d1{d.first(static_cast<std::size_t>(n))};
  const Vec1 e1{e.first(static_cast<std::size_t>(n))};
  tred2(n, d1, e1, z);
  if (!tql2(n, d1, e1, z)) {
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
