#include "stats/eigen_lanes.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "stats/lanes.h"

// The helpers below that take or return sixteen-lane vectors are always inlined into their
// callers, so no such vector ever crosses a call in code built for any processor.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lunvo::eigen_lanes {
namespace {

// Sixteen 32-bit reals in one vector; in code for any processor the compiler splits its
// operations into four-lane ones, each lane still doing the scalar operation.
using Lanes16 = float __attribute__((vector_size(64)));
using Mask4 = int __attribute__((vector_size(16)));
using Mask16 = int __attribute__((vector_size(64)));

// The vector of lane conditions that goes with a vector of reals.
template <class V>
struct MaskOf;
template <>
struct MaskOf<Lanes> {
  using type = Mask4;
};
template <>
struct MaskOf<Lanes16> {
  using type = Mask16;
};

template <class V>
constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(float));

template <class V>
[[gnu::always_inline]] inline V load(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The vector comes by reference (GCC notes the ABI of a 64-byte vector passed by value, even
// to a helper always inlined); the copy leaves the caller's vector free to stay in registers.
template <class V>
[[gnu::always_inline]] inline void store(float* p, const V& v) {
  const V copy = v;
  std::memcpy(p, &copy, sizeof copy);
}

// ---- QL rotations ----------------------------------------------------------------------

// Every sweep through kVectors vectors of rows from `rows`, several sweeps at a time. A sweep
// walks its columns downwards; the next sweep may rotate columns i and i+1 once every earlier
// sweep has done its rotations from column i-1 up (the last ones to touch those columns), so a
// later sweep follows an earlier one at least two columns behind. Each row thus meets the
// rotations in their recorded order, while the few columns the sweeps in flight share stay in
// the nearest cache and each column is loaded once for several sweeps.
template <class V, int kVectors>
[[gnu::always_inline]] inline void sweep_all(const Sweeps& sw, float* rows, std::size_t ld) {
  constexpr int kL = kWidth<V>;
  constexpr int kFlight = 8;  // sweeps in flight
  constexpr int kStride = 8;  // rotations a sweep does at a turn
  struct Flight {
    int l, next;        // its last column, and the column of its next rotation
    std::size_t t;      // the next rotation in cs, sn
    int slot;           // its carried column in `carried`
    bool started;
  };
  Flight flight[kFlight];
  alignas(64) float carried[kFlight][kVectors * kL];
  int free_slots[kFlight];
  for (int k = 0; k < kFlight; ++k) free_slots[k] = k;
  int in_flight = 0, free_count = kFlight;
  std::size_t s = 0, at = 0;
  while (in_flight > 0 || s < sw.count) {
    for (; in_flight < kFlight && s < sw.count; ++s) {
      const int l = sw.lm[2 * s], m = sw.lm[2 * s + 1];
      flight[in_flight++] = Flight{l, m - 1, at, free_slots[--free_count], false};
      at += static_cast<std::size_t>(m - l);
    }
    int lowest = 0;  // the lowest column the current sweep may rotate, from the earlier ones
    for (int j = 0; j < in_flight; ++j) {
      Flight& f = flight[j];
      const int floor = std::max(f.l, lowest);
      if (f.next < floor) {
        lowest = std::max(lowest, f.next + 2);
        continue;
      }
      const int stop = std::max(floor, f.next - kStride + 1);
      V carry[kVectors];
      float* held = carried[f.slot];
      if (!f.started) {
        const float* top = rows + static_cast<std::size_t>(f.next) * ld;  // column m
        for (int v = 0; v < kVectors; ++v) carry[v] = load<V>(top + v * kL);
        f.started = true;
      } else {
        for (int v = 0; v < kVectors; ++v) carry[v] = load<V>(held + v * kL);
      }
      std::size_t t = f.t;
      for (int i = f.next; i >= stop; --i, ++t) {
        const float cs = sw.cs[t];
        const float sn = sw.sn[t];
        const float* zi = rows + static_cast<std::size_t>(i - 1) * ld;
        float* zi1 = rows + static_cast<std::size_t>(i) * ld;
        for (int v = 0; v < kVectors; ++v) {
          const V x = load<V>(zi + v * kL);
          const V h = carry[v];
          store<V>(zi1 + v * kL, sn * x + cs * h);
          carry[v] = cs * x - sn * h;
        }
      }
      f.t = t;
      f.next = stop - 1;
      if (f.next < f.l) {
        float* bottom = rows + static_cast<std::size_t>(f.l - 1) * ld;
        for (int v = 0; v < kVectors; ++v) store<V>(bottom + v * kL, carry[v]);
        f.next = -2;  // done: no constraint on the sweeps after it
      } else {
        for (int v = 0; v < kVectors; ++v) store<V>(held + v * kL, carry[v]);
        lowest = std::max(lowest, f.next + 2);
      }
    }
    // The finished sweeps leave the flight, the others keep their order.
    int kept = 0;
    for (int j = 0; j < in_flight; ++j) {
      if (flight[j].next == -2)
        free_slots[free_count++] = flight[j].slot;
      else
        flight[kept++] = flight[j];
    }
    in_flight = kept;
  }
}

// Rows r0 .. r1-1 in blocks that stay in cache while every sweep passes; the last rows, fewer
// than a vector, go through a copy padded to a whole vector.
template <class V>
[[gnu::always_inline]] inline void rotate_rows_t(const Sweeps& sw, MatView z, int r0, int r1, int n_cols,
                                                 float* pad) {
  constexpr int kL = kWidth<V>;
  const std::size_t ld = static_cast<std::size_t>(z.ld);
  int r = r0;
  for (; r + 4 * kL <= r1; r += 4 * kL) sweep_all<V, 4>(sw, z.data + r, ld);
  for (; r + kL <= r1; r += kL) sweep_all<V, 1>(sw, z.data + r, ld);
  if (r == r1) return;
  // The last rows, fewer than a vector, through a copy padded to a whole vector.
  const int tail = r1 - r;
  for (int c = 0; c < n_cols; ++c) {
    float* p = pad + static_cast<std::size_t>(c) * kL;
    std::fill_n(p, kL, 0.0f);
    std::copy_n(z.data + static_cast<std::size_t>(c) * ld + r, tail, p);
  }
  sweep_all<V, 1>(sw, pad, kL);
  for (int c = 0; c < n_cols; ++c)
    std::copy_n(pad + static_cast<std::size_t>(c) * kL, tail, z.data + static_cast<std::size_t>(c) * ld + r);
}

void rotate_rows_plain(const Sweeps& sw, MatView z, int r0, int r1, int n_cols, float* pad) {
  rotate_rows_t<Lanes>(sw, z, r0, r1, n_cols, pad);
}

__attribute__((target("avx512f"))) void rotate_rows_wide(const Sweeps& sw, MatView z, int r0, int r1, int n_cols,
                                                         float* pad) {
  rotate_rows_t<Lanes16>(sw, z, r0, r1, n_cols, pad);
}

// ---- Accumulation ----------------------------------------------------------------------

template <class V>
[[gnu::always_inline]] inline void accumulate_panel_t(int n, int j0, int width, const Steps& st, MatView z,
                                                      float* panel) {
  constexpr int kL = kWidth<V>;
  constexpr int kVectors = 4;
  constexpr int kPanel = kVectors * kL;
  using M = typename MaskOf<V>::type;
  M lane[kVectors];
  for (int v = 0; v < kVectors; ++v)
    for (int k = 0; k < kL; ++k) lane[v][k] = v * kL + k;
  // panel[(r - 1) * kPanel + w] is row r of column j0 + w: the unit column of step j.
  std::fill_n(panel, static_cast<std::size_t>(n) * kPanel, 0.0f);
  for (int w = 0; w < width; ++w) panel[static_cast<std::size_t>(j0 - 1 + w) * kPanel + w] = 1.0f;
  for (int i = j0 + 1; i <= n; ++i) {
    if (!st.transforms[i]) continue;
    const float* ui = st.u + st.at[i];
    const float* vi = st.v ? st.v + st.at[i] : z.col(i);
    const int active = std::min(width, i - j0);  // columns j < i
    V g[kVectors] = {};
    for (int k = 0; k < i - 1; ++k) {
      const float uk = ui[k];
      const float* row = panel + static_cast<std::size_t>(k) * kPanel;
      for (int v = 0; v < kVectors; ++v) g[v] = g[v] + uk * load<V>(row + v * kL);
    }
    if (active == kPanel) {
      for (int k = 0; k < i - 1; ++k) {
        const float vk = vi[k];
        float* row = panel + static_cast<std::size_t>(k) * kPanel;
        for (int v = 0; v < kVectors; ++v) store<V>(row + v * kL, load<V>(row + v * kL) - g[v] * vk);
      }
    } else {
      // Only the columns j < i change; the others keep their values.
      M on[kVectors];
      for (int v = 0; v < kVectors; ++v) on[v] = lane[v] < active;
      for (int k = 0; k < i - 1; ++k) {
        const float vk = vi[k];
        float* row = panel + static_cast<std::size_t>(k) * kPanel;
        for (int v = 0; v < kVectors; ++v) {
          const V old = load<V>(row + v * kL);
          const V changed = old - g[v] * vk;
          store<V>(row + v * kL, on[v] ? changed : old);
        }
      }
    }
  }
  for (int w = 0; w < width; ++w) {
    float* zj = z.col(j0 + w);
    for (int r = 0; r < n; ++r) zj[r] = panel[static_cast<std::size_t>(r) * kPanel + w];
  }
}

void accumulate_panel_plain(int n, int j0, int width, const Steps& st, MatView z, float* panel) {
  accumulate_panel_t<Lanes>(n, j0, width, st, z, panel);
}

__attribute__((target("avx512f"))) void accumulate_panel_wide(int n, int j0, int width, const Steps& st, MatView z,
                                                              float* panel) {
  accumulate_panel_t<Lanes16>(n, j0, width, st, z, panel);
}

// ---- Reduction -------------------------------------------------------------------------

// r[k] = row k of a 16-by-16 tile in, column k out. The zero-masking forms with every lane
// on: the plain ones trip a false warning of GCC 12.
__attribute__((target("avx512f"))) inline void transpose16(__m512 r[16]) {
  const __mmask16 all = 0xFFFF;
  const __mmask8 all_pairs = 0xFF;
  __m512 t[16];
  for (int i = 0; i < 8; ++i) {
    t[2 * i] = _mm512_maskz_unpacklo_ps(all, r[2 * i], r[2 * i + 1]);
    t[2 * i + 1] = _mm512_maskz_unpackhi_ps(all, r[2 * i], r[2 * i + 1]);
  }
  for (int i = 0; i < 4; ++i) {
    const __m512d a = _mm512_castps_pd(t[4 * i]), b = _mm512_castps_pd(t[4 * i + 2]);
    const __m512d c = _mm512_castps_pd(t[4 * i + 1]), d = _mm512_castps_pd(t[4 * i + 3]);
    r[4 * i] = _mm512_castpd_ps(_mm512_maskz_unpacklo_pd(all_pairs, a, b));
    r[4 * i + 1] = _mm512_castpd_ps(_mm512_maskz_unpackhi_pd(all_pairs, a, b));
    r[4 * i + 2] = _mm512_castpd_ps(_mm512_maskz_unpacklo_pd(all_pairs, c, d));
    r[4 * i + 3] = _mm512_castpd_ps(_mm512_maskz_unpackhi_pd(all_pairs, c, d));
  }
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) {
      t[8 * i + j] = _mm512_maskz_shuffle_f32x4(all, r[8 * i + j], r[8 * i + j + 4], 0x88);
      t[8 * i + j + 4] = _mm512_maskz_shuffle_f32x4(all, r[8 * i + j], r[8 * i + j + 4], 0xdd);
    }
  for (int j = 0; j < 8; ++j) {
    r[j] = _mm512_maskz_shuffle_f32x4(all, t[j], t[j + 8], 0x88);
    r[j + 8] = _mm512_maskz_shuffle_f32x4(all, t[j], t[j + 8], 0xdd);
  }
}

// x[k] = rows g0 .. g0+15 at column c0 + k in, x[a] = row g0 + a at columns c0 .. c0+15 out.
template <bool kWide>
[[gnu::always_inline]] inline void turn(Lanes16 x[16]) {
  if constexpr (kWide) {
    __m512 r[16];
    for (int k = 0; k < 16; ++k) std::memcpy(&r[k], &x[k], sizeof r[k]);
    transpose16(r);
    for (int k = 0; k < 16; ++k) std::memcpy(&x[k], &r[k], sizeof r[k]);
  } else {
    float t[16][16];
    for (int k = 0; k < 16; ++k)
      for (int a = 0; a < 16; ++a) t[a][k] = x[k][a];
    for (int a = 0; a < 16; ++a) x[a] = load<Lanes16>(t[a]);
  }
}

// Rows g0 .. g0+15 of columns 0 .. g0+tile-1, column c at rows + c * ld (rows is row g0 of
// column 0): the left part by tiles of 16 whole columns, then the diagonal tile, made
// symmetric, by columns; the rows' sums go to `sums`. With a chain, the `count` real rows of
// the group also add their terms to the products of the rows of each tile of the left part,
// products[c0 ..], once the group above has added its own (see Chain).
template <bool kUpdate, bool kWide>
[[gnu::always_inline]] inline void group_left_t(float* rows, std::size_t ld, int g0, int tile, int count,
                                                const float* u, const float* q, const float* w, float* sums,
                                                const Chain& chain) {
  const Lanes16 ur = load<Lanes16>(u + g0);
  const Lanes16 qr = load<Lanes16>(q + g0);
  const bool chained = w && chain.done;
  const long long after = chain.tag + g0 / 16 - 1;  // the group above has added its terms
  Lanes16 acc = {};
  for (int c0 = 0; c0 < g0; c0 += 16) {
    Lanes16 x[16];
    for (int k = 0; k < 16; ++k) {
      const int c = c0 + k;
      float* col = rows + static_cast<std::size_t>(c) * ld;
      x[k] = load<Lanes16>(col);
      if (kUpdate) {
        x[k] = x[k] - ur * q[c] - qr * u[c];
        store<Lanes16>(col, x[k]);
      }
      if (w) acc = acc + x[k] * w[c];
    }
    if (chained) {
      std::atomic<long long>& done = chain.done[c0 / 16].value;
      turn<kWide>(x);
      float* to = chain.products + c0;
      // The wait is short when every member has a processor of its own; now and then the
      // processor goes to other threads, maybe the one awaited. A wait longer than a short
      // spin is timed, so that the team can tell when its members keep losing their
      // processors.
      long long since = 0;
      for (unsigned spin = 1; done.load(std::memory_order_acquire) != after; ++spin) {
        if (spin % 64 == 0) {
          if (since == 0 && chain.waited) since = clock_ns();
          std::this_thread::yield();
        } else {
#if defined(__x86_64__) || defined(__i386__)
          __builtin_ia32_pause();
#endif
        }
      }
      if (since != 0) *chain.waited += clock_ns() - since;
      Lanes16 sum = load<Lanes16>(to);
      for (int a = 0; a < count; ++a) sum = sum + x[a] * w[g0 + a];
      store<Lanes16>(to, sum);
      done.store(after + 1, std::memory_order_release);
    }
  }
  float t[16][16] = {};  // t[c][r]: A(g0 + r, g0 + c)
  for (int c = 0; c < tile; ++c) {
    float* col = rows + static_cast<std::size_t>(g0 + c) * ld;
    for (int r = c; r < tile; ++r) {
      if (kUpdate) col[r] = col[r] - u[g0 + r] * q[g0 + c] - q[g0 + r] * u[g0 + c];
      t[c][r] = col[r];
      t[r][c] = col[r];
    }
  }
  if (!w) return;
  for (int c = 0; c < tile; ++c) acc = acc + load<Lanes16>(t[c]) * w[g0 + c];
  store<Lanes16>(sums, acc);
}

template <bool kUpdate, bool kWide>
[[gnu::always_inline]] inline void reduce_group_left_t(float* lower, int g0, int rows, int size, const float* u,
                                                       const float* q, const float* w, float* p, float* pad,
                                                       const Chain& chain) {
  const int tile = std::min(16, size - g0);
  float* const group = lower + packed_group(g0 / 16);
  constexpr std::size_t ld = 16;
  if (rows == 16) {
    group_left_t<kUpdate, kWide>(group, ld, g0, tile, rows, u, q, w, p, chain);
  } else {
    // A short group: its rows copied into whole vectors and back.
    const int cols = g0 + tile;
    for (int c = 0; c < cols; ++c) {
      float* to = pad + static_cast<std::size_t>(c) * 16;
      std::fill_n(to, 16, 0.0f);
      const int first = std::max(0, c - g0);  // the lower triangle only
      for (int r = first; r < rows; ++r) to[r] = group[static_cast<std::size_t>(c) * ld + r];
    }
    float sums[16];
    group_left_t<kUpdate, kWide>(pad, 16, g0, tile, rows, u, q, w, sums, chain);
    if (kUpdate)
      for (int c = 0; c < cols; ++c) {
        const int first = std::max(0, c - g0);
        for (int r = first; r < rows; ++r)
          group[static_cast<std::size_t>(c) * ld + r] = pad[static_cast<std::size_t>(c) * 16 + r];
      }
    if (w) std::copy_n(sums, rows, p);
  }
  // The group's own products are whole: the groups below may add theirs.
  if (w && chain.done) chain.done[g0 / 16].value.store(chain.tag + g0 / 16, std::memory_order_release);
}

void reduce_group_left_plain(float* lower, int g0, int rows, int size, bool update, const float* u, const float* q,
                             const float* w, float* p, float* pad, const Chain& chain) {
  if (update)
    reduce_group_left_t<true, false>(lower, g0, rows, size, u, q, w, p, pad, chain);
  else
    reduce_group_left_t<false, false>(lower, g0, rows, size, u, q, w, p, pad, chain);
}

__attribute__((target("avx512f"))) void reduce_group_left_wide(float* lower, int g0, int rows, int size, bool update,
                                                               const float* u, const float* q, const float* w,
                                                               float* p, float* pad, const Chain& chain) {
  if (update)
    reduce_group_left_t<true, true>(lower, g0, rows, size, u, q, w, p, pad, chain);
  else
    reduce_group_left_t<false, true>(lower, g0, rows, size, u, q, w, p, pad, chain);
}

// The right part of a whole group: the columns of the group below its diagonal tile, a tile of
// 16 rows at a time turned so that a vector holds the group's 16 rows at one column c.
void reduce_group_right_plain(const float* lower, int g0, int size, const float* w, float* p) {
  Lanes16 acc = load<Lanes16>(p);
  float t[16][16];  // t[a][k] = A(c0 + a, g0 + k)
  for (int c0 = g0 + 16; c0 < size; c0 += 16) {
    const int count = std::min(16, size - c0);
    for (int k = 0; k < 16; ++k) {
      const float* col = lower + packed_at(c0, g0 + k);
      for (int a = 0; a < count; ++a) t[a][k] = col[a];
    }
    for (int a = 0; a < count; ++a) acc = acc + load<Lanes16>(t[a]) * w[c0 + a];
  }
  store<Lanes16>(p, acc);
}

__attribute__((target("avx512f"))) void reduce_group_right_wide(const float* lower, int g0, int size, const float* w,
                                                                float* p) {
  __m512 acc = _mm512_loadu_ps(p);
  int c0 = g0 + 16;
  for (; c0 + 16 <= size; c0 += 16) {
    __m512 r[16];
    for (int k = 0; k < 16; ++k) r[k] = _mm512_load_ps(lower + packed_at(c0, g0 + k));
    transpose16(r);
    for (int a = 0; a < 16; ++a) acc = _mm512_add_ps(acc, _mm512_mul_ps(r[a], _mm512_set1_ps(w[c0 + a])));
  }
  if (c0 < size) {
    const int count = size - c0;
    const __mmask16 rows = static_cast<__mmask16>((1u << count) - 1u);
    __m512 r[16];
    for (int k = 0; k < 16; ++k) r[k] = _mm512_maskz_load_ps(rows, lower + packed_at(c0, g0 + k));
    transpose16(r);
    for (int a = 0; a < count; ++a) acc = _mm512_add_ps(acc, _mm512_mul_ps(r[a], _mm512_set1_ps(w[c0 + a])));
  }
  _mm512_storeu_ps(p, acc);
}

}  // namespace

bool wide() { return has_wide_lanes(); }

long long clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void rotate_rows(const Sweeps& sweeps, MatView z, int r0, int r1, int n_cols, float* pad) {
  if (wide())
    rotate_rows_wide(sweeps, z, r0, r1, n_cols, pad);
  else
    rotate_rows_plain(sweeps, z, r0, r1, n_cols, pad);
}

int panel_width() { return wide() ? 4 * kWidth<Lanes16> : 4 * kWidth<Lanes>; }

void accumulate_panel(int n, int j0, int width, const Steps& steps, MatView z, float* panel) {
  if (wide())
    accumulate_panel_wide(n, j0, width, steps, z, panel);
  else
    accumulate_panel_plain(n, j0, width, steps, z, panel);
}

void reduce_group_left(float* lower, int g0, int rows, int size, bool update, const float* u, const float* q,
                       const float* w, float* p, float* pad, const Chain& chain) {
  if (wide())
    reduce_group_left_wide(lower, g0, rows, size, update, u, q, w, p, pad, chain);
  else
    reduce_group_left_plain(lower, g0, rows, size, update, u, q, w, p, pad, chain);
}

void reduce_group_right(const float* lower, int g0, int rows, int size, const float* w, float* p) {
  if (rows < 16 || g0 + 16 >= size) return;  // a short group is the last: nothing below it
  if (wide())
    reduce_group_right_wide(lower, g0, size, w, p);
  else
    reduce_group_right_plain(lower, g0, size, w, p);
}

}  // namespace lunvo::eigen_lanes
