#pragma once
// The heavy loops of htdql, each in two forms chosen at run time: four lanes on any x86-64
// processor, sixteen where it has 512-bit vectors. A lane does exactly the scalar operation
// (32-bit, no fused multiply-add), and every element sees the operations of the published
// procedure in their order, so both forms give the same bits as the plain loops.
#include <atomic>
#include <cstddef>

#include "common/matrix.h"

namespace lunvo::eigen_lanes {

// The processor has 512-bit vectors.
bool wide();

// QL sweeps recorded in order: sweep s mixes columns i and i+1 for i = m-1 down to l, with
// (l, m) = (lm[2s], lm[2s+1]) and its rotations (cs, sn) at consecutive places from the
// sweep's first, the rotation of column m-1.
struct Sweeps {
  const int* lm;
  std::size_t count;  // sweeps
  const float* cs;
  const float* sn;
};

// Applies every recorded sweep, in order, to rows r0 .. r1-1 (0-based) of z. `pad` holds
// n_cols columns of 16 rows for the last few rows of the block (fewer than a vector).
void rotate_rows(const Sweeps& sweeps, MatView z, int r0, int r1, int n_cols, float* pad);

// The Householder vectors of the accumulation: step i (transforms[i] != 0) has u(i) at
// u + at[i] and u(i)/h at v + at[i] (or, when v is null, in column i of z), both of length
// i - 1.
struct Steps {
  const char* transforms;
  const std::size_t* at;
  const float* u;
  const float* v;  // null: u(i)/h is column i of z
};

// The columns of the accumulation a panel takes at a time.
int panel_width();

// Columns j0 .. j0+width-1 (1-based, width <= panel_width()) of the orthogonal matrix of the
// order-n accumulation, through every step i > j0 in turn, written to z; `panel` holds n rows
// of panel_width() values.
void accumulate_panel(int n, int j0, int width, const Steps& steps, MatView z, float* panel);

// The lower triangle of a symmetric block (the diagonal included) packed by groups of 16 rows:
// group g holds columns 0 .. 16g+15 of rows 16g .. 16g+15, each column's 16 rows together, so
// that a group's rows are one contiguous run of whole vectors and no two groups share a cache
// line. A group's columns past its rows' diagonal and its rows past the order are room only.
// Element (r, c), r >= c, 0-based, is at lower[packed_group(r / 16) + 16 * c + r % 16].
inline std::size_t packed_group(int g) { return std::size_t{128} * static_cast<std::size_t>(g) * static_cast<std::size_t>(g + 1); }
inline std::size_t packed_size(int n) { return packed_group((n + 15) / 16); }
inline std::size_t packed_at(int r, int c) {
  return packed_group(r / 16) + 16 * static_cast<std::size_t>(c) + static_cast<std::size_t>(r % 16);
}

// The products of a step formed while the step's update passes: each group of 16 rows adds the
// terms of its rows to the products of the rows above it, a tile of 16 columns at a time, so
// that no second pass reads the block. A row's product must still add the terms of the rows
// below it in their order, so a group adds to a tile once the group just above it has: done[t]
// holds tag + g for the last group g that added to tile t (g = t: the tile's own rows, which
// begin its products), `tag` being new at each step. The groups of a step must be begun in
// increasing order, each by a thread that then sees it through.
struct Chain {
  struct alignas(64) Done {
    std::atomic<long long> value{-1};
  };
  Done* done = nullptr;  // none: no products below the diagonal here
  long long tag = 0;
  float* products = nullptr;  // the step's products, by row
  // Where the thread adds the nanoseconds it waited for the groups above, beyond a short spin
  // (none: not counted).
  long long* waited = nullptr;
};

// Nanoseconds of a steady clock.
long long clock_ns();

// The reduction's rows g0 .. g0+15 (0-based, g0 a multiple of 16; the last group of an order
// may be cut short, with `rows` < 16) of the active block of order `size`, held packed in
// `lower`: every element of those rows (columns 0 .. row) gets the rank-two update
// A(r,c) - u(r) q(c) - q(r) u(c) when `update`, and then, when w is not null,
// p(r) = 0 + A(r,0) w(0) + ... over the columns up to the group's last, in column order
// (A(r,c) for c > r is A(c,r)), and with a chain the rows' terms added to the products above
// them. u, q and w are read up to g0 + 15 (padded to that length). `pad` holds size + 16
// columns of 16 rows for a short group.
void reduce_group_left(float* lower, int g0, int rows, int size, bool update, const float* u, const float* q,
                       const float* w, float* p, float* pad, const Chain& chain = {});

// The rest of those rows' products: p(r) += A(c,r) w(c) for c = g0+16 .. size-1 in order.
void reduce_group_right(const float* lower, int g0, int rows, int size, const float* w, float* p);

}  // namespace lunvo::eigen_lanes
