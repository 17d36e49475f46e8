#include "stats/eigen.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/parallel.h"
#include "stats/eigen_lanes.h"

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

// A team of threads for one decomposition: `members` of them (1: the calling thread alone).
// Every member does the same operations on each element as one thread would; the members only
// share out the elements.
struct Team {
  int members = 1;
  // Member m's share of `count` items (m's first item and one past its last).
  std::pair<int, int> share(int m, int count) const {
    const long long c = count;
    return {static_cast<int>(c * m / members), static_cast<int>(c * (m + 1) / members)};
  }
};

// The accumulation of the transformations (tred2's second loop). Step i transforms columns
// 1..i-1 of the growing orthogonal matrix with the Householder vector u(i) = z(i, 1..i-1) and
// u(i)/h = z(1..i-1, i): g = u(i)' z(., j), then z(., j) - g u(i)/h. Each column's steps
// depend only on the column itself, so panels of columns run through all steps in turn while
// the panel stays in cache; d(i) = 0 marks a step without a transformation. The panels of a
// team go to its members in increasing order, each as a member becomes free; a panel writes
// its columns over vectors that other panels still read, so a team reads copies of them.
void accumulate(int n, Vec1 d, MatView z, HtdqlScratch& scratch, const Team& team) {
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
  const bool copies = team.members > 1;
  std::vector<float>& rows = scratch.rows;
  rows.resize(size);
  if (copies) scratch.columns.resize(size);
  const int width = eigen_lanes::panel_width();
  const std::size_t panel_size = static_cast<std::size_t>(n) * static_cast<std::size_t>(width);
  scratch.panels.resize(static_cast<std::size_t>(team.members));
  for (std::vector<float>& panel : scratch.panels) panel.resize(panel_size);
  const eigen_lanes::Steps steps{transforms.data(), at.data(), rows.data(),
                                 copies ? scratch.columns.data() : nullptr};
  const int panels = (n + width - 1) / width;
  std::atomic<int> next_panel{0};
  Barrier copied(team.members);

  run_together(team.members, [&](int m) {
    // Row i is overwritten by the panels, so the vectors are copied out first, a tile of
    // columns at a time.
    constexpr int kTile = 64;
    const int tiles = (n + kTile - 1) / kTile;
    const auto [t0, t1] = team.share(m, tiles);
    for (int t = t0; t < t1; ++t) {
      const int k0 = 1 + t * kTile;
      const int k1 = std::min(k0 + kTile - 1, n);
      for (int i = k0 + 1; i <= n; ++i) {
        if (!transforms[i]) continue;
        float* ui = &rows[at[i]];
        for (int k = k0; k <= std::min(k1, i - 1); ++k) ui[k - 1] = z(i, k);
      }
    }
    if (copies) {
      const auto [i0, i1] = team.share(m, n);
      for (int i = i0 + 1; i <= i1; ++i)
        if (transforms[i]) std::copy_n(z.col(i), i - 1, &scratch.columns[at[i]]);
      copied.arrive_and_wait();
    }
    float* panel = scratch.panels[static_cast<std::size_t>(m)].data();
    for (int p = next_panel++; p < panels; p = next_panel++) {
      const int j0 = 1 + p * width;
      eigen_lanes::accumulate_panel(n, j0, std::min(width, n - j0 + 1), steps, z, panel);
    }
  });
}

// Whether a team's members keep their processors. Each step ends at a barrier, and a member
// that has lost its processor to other work holds up every other member there and in the chain
// of the products: on a machine whose processors are busy, a team of many threads is far slower
// than one. So the last member to arrive at a barrier judges the last few milliseconds
// (TeamJudgement): once the members have had less than half of that time on a processor, or
// have spent more than three quarters of it waiting for one another, twice in a row, the team
// decides to go on with one member. (On a quiet machine the members lose next to nothing and
// wait a third of the time or less; now and then a few milliseconds are worse, when some other
// work passes.)
// Every count of members gives the same bits, so the change part-way changes no result.
class Watch {
 public:
  explicit Watch(int members)
      : members_(members), each_(std::make_unique<Member[]>(static_cast<std::size_t>(members))),
        since_(eigen_lanes::clock_ns()) {}

  // Member m starts, on its own thread.
  void start(int m) {
    Member& me = each_[static_cast<std::size_t>(m)];
    me.time = ThreadTime();
    me.had = me.time.ns();
  }
  // Member m arrives at a barrier, having waited `waited` nanoseconds in the chain since the
  // last one.
  void arrive(int m, long long waited) {
    each_[static_cast<std::size_t>(m)].arrival = eigen_lanes::clock_ns();
    if (waited > 0) waits_.fetch_add(waited, std::memory_order_relaxed);
  }
  // Run by the last member to arrive at a barrier: every member's arrival is seen, and every
  // member's thread lives.
  void judge() {
    const long long now = eigen_lanes::clock_ns();
    long long waits = waits_.exchange(0, std::memory_order_relaxed);
    for (int m = 0; m < members_; ++m) waits += now - each_[static_cast<std::size_t>(m)].arrival;
    window_waits_ += waits;
    const long long span = now - since_;
    if (span < kWindow) return;
    long long lost = 0;  // the members' time off a processor
    for (int m = 0; m < members_; ++m) {
      Member& member = each_[static_cast<std::size_t>(m)];
      const long long had = member.time.ns();
      if (had >= 0 && member.had >= 0) lost += span - (had - member.had);
      member.had = had;
    }
    if (judgement_.judge(TeamSpan{members_, span, lost, window_waits_}))
      slow_.store(true, std::memory_order_relaxed);
    since_ = now;
    window_waits_ = 0;
  }
  // The team should go on with one member; the same answer to every member between two
  // barriers.
  bool slow() const { return slow_.load(std::memory_order_relaxed); }

 private:
  static constexpr long long kWindow = 2'000'000;  // nanoseconds judged together
  // Written by its member before it arrives, read by the last to arrive.
  struct alignas(64) Member {
    long long arrival = 0;
    ThreadTime time;
    long long had = -1;  // its processor time when the span being judged began
  };
  const int members_;
  const std::unique_ptr<Member[]> each_;
  // The span being judged and the waits in it; only the last arrivals touch them.
  long long since_;
  long long window_waits_ = 0;
  TeamJudgement judgement_;
  std::atomic<long long> waits_{0};  // the members' waits in the chain since the last barrier
  std::atomic<bool> slow_{false};
};

// The Householder reduction on a team: the same steps, the same operations on every element in
// the same order as in reduce(), but only the lower triangle of the active block is kept, and
// its rows are shared out in groups of 16 among the members. While it runs, the triangle is
// held packed by those groups (eigen_lanes::packed_group): z's columns, whose leading dimension
// is the capacity, would start a group's rows mid cache line, so that each vector spans two
// lines shared with the neighbouring groups; packed, a group's rows are one contiguous run
// that no other group writes.
//
// Step i forms the product p = A u of the active block with the step's vector (each row's sum
// over the columns in order), then the rank-two update of A. A row's sum runs along the row to
// the diagonal and on down the row's column: a group of rows takes its left part and diagonal
// tile while it updates its rows, and the groups below add the rest as they update theirs. So a
// step
// goes: the step's scalars and the row the next step reduces (every member for itself, from
// what the last step left); the update of the member's rows with their next products, each
// group adding its terms to the products of the rows above it in turn (eigen_lanes::Chain);
// a barrier; the updated row written. Each member takes every members-th group. Once the
// active block is small, member 0 does the last steps alone. On one thread this form is also
// the faster: it streams half the block.
void reduce_team(int n, Vec1 d, Vec1 e, MatView z, HtdqlScratch& scratch, Team& team) {
  constexpr int kGroup = 16;
  constexpr int kTeamOrder = 512;  // the smallest active block shared out
  const std::size_t padded = (static_cast<std::size_t>(n) + 2 * kGroup - 1) / kGroup * kGroup;
  // The products start on a cache line, so that each group of 16 rows has lines of its own.
  scratch.products.assign(2 * padded + kGroup, 0.0f);
  float* products = scratch.products.data();
  while (reinterpret_cast<std::uintptr_t>(products) % 64 != 0) ++products;
  scratch.members.resize(static_cast<std::size_t>(team.members));
  for (std::vector<float>& own : scratch.members) own.assign(4 * padded + kGroup * padded, 0.0f);
  // The active block's lower triangle, packed by groups of rows, starting on a cache line.
  scratch.lower.resize(eigen_lanes::packed_size(n) + kGroup);
  float* lower = scratch.lower.data();
  while (reinterpret_cast<std::uintptr_t>(lower) % 64 != 0) ++lower;
  const auto at = [lower](int r, int c) -> float& { return lower[eigen_lanes::packed_at(r - 1, c - 1)]; };
  Barrier barrier(team.members);
  Watch watch(team.members);
  const std::function<void()> judge = [&watch] { watch.judge(); };
  // The progress of the products of each group of rows.
  const auto done = std::make_unique<eigen_lanes::Chain::Done[]>(padded / kGroup);

  run_together(team.members, [&](int m) {
    watch.start(m);
    float* own = scratch.members[static_cast<std::size_t>(m)].data();
    float* u = own;                // this step's Householder vector
    float* q = own + padded;       // and its q
    float* row = own + 2 * padded;  // the row this step reduces, then the next step's
    float* next_u = own + 3 * padded;
    float* pad = own + 4 * padded;  // a short group's rows
    float* product[2] = {products, products + padded};
    int current = 0;
    bool have_p = false;

    // The members at work this step: all of them while the active block is large and they keep
    // their processors, then member 0 alone, where a step's work is too small to share.
    int members = team.members;
    long long waited = 0;  // this member's waits in the chain since it last arrived at a barrier
    // Waits for the other members at work; false when this member is to stop, the team having
    // found that it waits more than it works (member 0 then goes on alone).
    const auto wait = [&]() -> bool {
      if (members <= 1) return true;
      watch.arrive(m, waited);
      waited = 0;
      barrier.arrive_and_wait(judge);
      if (!watch.slow()) return true;
      members = 1;
      return m == 0;
    };
    // The whole product of the active block of order `size` with w, into p.
    const auto full_product = [&](int size, const float* w, float* p) {
      const auto [g0, g1] = Team{members}.share(m, (size + kGroup - 1) / kGroup);
      for (int g = g0; g < g1; ++g) {
        const int r0 = g * kGroup;
        const int rows = std::min(kGroup, size - r0);
        eigen_lanes::reduce_group_left(lower, r0, rows, size, false, u, q, w, p + r0, pad);
        eigen_lanes::reduce_group_right(lower, r0, rows, size, w, p + r0);
      }
    };

    // The lower triangle of z packed, a member's share of the groups each.
    {
      const auto [g0, g1] = team.share(m, (n + kGroup - 1) / kGroup);
      for (int g = g0; g < g1; ++g) {
        float* group = lower + eigen_lanes::packed_group(g);
        const int r0 = g * kGroup;
        const int rows = std::min(kGroup, n - r0);
        for (int c = 0; c < r0 + kGroup; ++c) {
          float* to = group + static_cast<std::size_t>(c) * kGroup;
          std::fill_n(to, kGroup, 0.0f);
          if (c < n)
            for (int r = std::max(0, c - r0); r < rows; ++r) to[r] = z.col(c + 1)[r0 + r];
        }
      }
    }
    // A member that stops here reads nothing more: member 0, going on alone, writes row n.
    const bool working = wait();
    if (working)
      for (int k = 0; k < n - 1; ++k) row[k] = at(n, k + 1);
    for (int i = n; working && i >= 2; --i) {
      const int l = i - 1;
      if (l < kTeamOrder && members > 1) {
        // Every member's writes of the last step done before member 0 goes on alone.
        barrier.arrive_and_wait();
        if (m != 0) break;
        members = 1;
      }
      const Reflector r = reflector(row, l);
      if (r.skip) {
        if (m == 0) {
          e[i] = r.f;
          d[i] = 0.0f;
        }
        have_p = false;
        for (int k = 0; k < l - 1; ++k) row[k] = at(l, k + 1);
        continue;
      }
      const float h = r.h;
      std::copy_n(row, l, u);
      u[l - 1] = r.f - r.g;
      if (m == 0) e[i] = r.g;
      float* p = product[current];
      if (!have_p) {
        full_product(l, u, p);
        if (!wait()) break;
      }
      float* zi = z.col(i);
      float f = 0.0f;
      for (int j = 0; j < l; ++j) {
        const float v = u[j] / h;
        if (m == 0) zi[j] = v;
        q[j] = p[j] / h;
        f = f + p[j] * v;
      }
      const float hh = f / (h + h);
      for (int j = 0; j < l; ++j) q[j] = q[j] - hh * u[j];

      // Row l updated, for the next step's reflector; z keeps the old one until every member
      // has read it.
      const float ul = u[l - 1], ql = q[l - 1];
      for (int c = 0; c < l; ++c) row[c] = at(l, c + 1) - ul * q[c] - ql * u[c];
      Reflector next{true, 0.0f, 0.0f, 0.0f};
      if (l >= 2) next = reflector(row, l - 1);
      const int size = l - 1;  // the next active block
      float* next_p = product[1 - current];
      const float* w = nullptr;
      if (!next.skip) {
        std::copy_n(row, l - 1, next_u);
        next_u[l - 2] = next.f - next.g;
        w = next_u;
      }
      // Each member takes every members-th group in increasing order, as the chain of their
      // products asks: the same rows at every step, which stay in that member's caches.
      const int groups = (size + kGroup - 1) / kGroup;
      {
        const eigen_lanes::Chain chain{done.get(), static_cast<long long>(i) << 32, next_p, &waited};
        for (int g = m; g < groups; g += members) {
          const int r0 = g * kGroup;
          eigen_lanes::reduce_group_left(lower, r0, std::min(kGroup, size - r0), size, true, u, q, w, next_p + r0,
                                         pad, chain);
        }
      }
      if (!wait()) break;
      // Rows l and i written once every member has read them. No member reads them again in
      // the reduction, and the next step writes row l once all have passed its barrier.
      {
        const Team now{members};
        const auto [c0, c1] = now.share(m, l);
        for (int c = c0; c < c1; ++c) at(l, c + 1) = row[c];
      }
      if (m == 0) at(i, l) = u[l - 1];
      current = 1 - current;
      have_p = !next.skip;
      if (m == 0) d[i] = h;
    }
    // The lower triangle back in z, once member 0 has done the last steps: a member's share of
    // the columns each, or member 0 alone when the team has found itself slow.
    if (watch.slow() && m != 0) return;
    if (!watch.slow() && team.members > 1) barrier.arrive_and_wait();
    const Team back = watch.slow() ? Team{} : team;
    const auto [c0, c1] = back.share(m, n);
    for (int c = c0; c < c1; ++c) {
      float* zc = z.col(c + 1);
      for (int r = c; r < n; ++r) zc[r] = lower[eigen_lanes::packed_at(r, c)];
    }
  });
  scratch.lower = {};  // not needed by the accumulation, which takes room of its own
  if (watch.slow()) {
    team = Team{};
    scratch.went_alone = true;
  }
}

// Householder reduction of the lower triangle of z to tridiagonal form: on return d holds the
// diagonal, e(2..n) the sub-diagonal, and z the accumulated orthogonal transformation.
//
// The published procedure walks the rows of the lower triangle, which in a column-major block
// are strided. Here every element sees the same operations in the same order, but the
// loops walk columns:
// - a small active block is kept symmetric in both triangles, so that its row i is also its
//   column i; a large one keeps its lower triangle only (reduce_team);
// - the product of the active block with the Householder vector is summed over the columns
//   k = 1..l in turn, each column adding its term to every row's sum, which adds the terms
//   of each row in the published order; it is formed while the previous step updates those
//   columns, so that each step passes over the block once;
// - the accumulation of the transformations runs over panels of columns, each column a row of
//   a small panel held in cache, with the Householder vectors copied out beforehand.
void tred2(int n, Vec1 d, Vec1 e, MatView z, HtdqlScratch& scratch, Team& team) {
  if (n >= kHtdqlTeamOrder)
    reduce_team(n, d, e, z, scratch, team);
  else
    reduce(n, d, e, z, scratch);
  d[1] = 0.0f;
  e[1] = 0.0f;
  accumulate(n, d, z, scratch, team);
}

// The plane rotations of the QL sweeps, recorded as they are found and applied to z later in
// blocks of rows: the rotations of a sweep touch neighbouring columns one after the other,
// and each row of z goes through them in the order found, so applying many sweeps to a few
// rows at a time keeps those rows in cache and leaves every element's arithmetic unchanged.
// On a team, member 0 finds the rotations while the other members apply the batches it has
// handed over, in order, a share of the rows each: finding them does not depend on z. Two
// buffers take turns: member 0 fills one while the other is applied.
class Rotations {
 public:
  Rotations(MatView z, int n, HtdqlScratch& scratch, const Team& team)
      : z_(z), n_(n), team_(team), pad_(scratch.pad) {
    buffers_[0] = Buffer{&scratch.sweeps, &scratch.cs, &scratch.sn};
    buffers_[1] = Buffer{&scratch.sweeps_next, &scratch.cs_next, &scratch.sn_next};
    for (Buffer& b : buffers_) b.clear();
    pad_.resize(static_cast<std::size_t>(n) * 16);
  }

  // A sweep from column m down to column l: rotation i (i = m-1 .. l) mixes columns i, i+1.
  void begin_sweep(int l, int m) {
    buffers_[current_].sweeps->push_back(l);
    buffers_[current_].sweeps->push_back(m);
  }
  void add(float cs, float sn) {
    buffers_[current_].cs->push_back(cs);
    buffers_[current_].sn->push_back(sn);
  }
  // Applies what was recorded once enough has gathered to be worth a pass over z.
  void apply_if_full() {
    if (buffers_[current_].cs->size() >= kBatch) apply();
  }
  // Applies what was recorded: at once on one thread, else handed over to the other members.
  void apply() {
    Buffer& b = buffers_[current_];
    if (b.sweeps->empty()) return;
    if (appliers_ == 0) {
      eigen_lanes::rotate_rows(b.sweeps_of(), z_, 0, n_, n_, pad_.data());
      b.clear();
      return;
    }
    {
      const std::lock_guard<std::mutex> g(lock_);
      done_[current_] = 0;
      ++published_;
    }
    changed_.notify_all();
    // The other buffer is free once every member has applied the batch it last held.
    current_ = 1 - current_;
    {
      std::unique_lock<std::mutex> g(lock_);
      changed_.wait(g, [&] { return published_ < 2 || done_[current_] == appliers_; });
    }
    buffers_[current_].clear();
  }

  // Runs `find` (the QL iteration, which records the rotations and applies them) and returns
  // its result once every rotation it found is applied.
  template <class Find>
  bool find_and_apply(Find&& find) {
    if (team_.members < 2) return find();
    appliers_ = team_.members - 1;
    bool found = false;
    run_together(team_.members, [&](int m) {
      if (m != 0) {
        apply_batches(m - 1);
        return;
      }
      found = find();
      apply();
      {
        const std::lock_guard<std::mutex> g(lock_);
        closed_ = true;
      }
      changed_.notify_all();
    });
    return found;
  }

 private:
  static constexpr std::size_t kBatch = std::size_t{1} << 18;  // rotations, 2 MB

  struct Buffer {
    std::vector<int>* sweeps;
    std::vector<float>* cs;
    std::vector<float>* sn;
    void clear() {
      sweeps->clear();
      cs->clear();
      sn->clear();
    }
    eigen_lanes::Sweeps sweeps_of() const { return {sweeps->data(), sweeps->size() / 2, cs->data(), sn->data()}; }
  };

  // Applier a's share of the rows through every batch handed over, in order, until member 0
  // has handed over its last.
  void apply_batches(int a) {
    const Team appliers{appliers_};
    const int units = (n_ + 15) / 16;  // whole vectors of 16 rows to each applier but the last
    const auto [u0, u1] = appliers.share(a, units);
    for (int batch = 0;; ++batch) {
      {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [&] { return published_ > batch || closed_; });
        if (published_ <= batch) return;
      }
      eigen_lanes::rotate_rows(buffers_[batch % 2].sweeps_of(), z_, u0 * 16, std::min(u1 * 16, n_), n_,
                               pad_.data());
      {
        const std::lock_guard<std::mutex> g(lock_);
        ++done_[batch % 2];
      }
      changed_.notify_all();
    }
  }

  MatView z_;
  int n_;
  const Team& team_;
  std::vector<float>& pad_;
  Buffer buffers_[2];
  int current_ = 0;  // the buffer being filled
  int appliers_ = 0;  // 0: rotations applied at once, on the calling thread
  std::mutex lock_;
  std::condition_variable changed_;
  int published_ = 0;      // batches handed over; batch k is in buffer k % 2
  int done_[2] = {0, 0};   // the appliers done with the last batch in each buffer
  bool closed_ = false;    // member 0 has handed over its last batch
};

// QL iteration with implicit shifts on the tridiagonal matrix (d, e); the rotations go to
// `rotations`, for the columns of z. Returns false when an eigenvalue needs a 31st iteration,
// with every rotation found so far handed to be applied.
bool find_rotations(int n, Vec1 d, Vec1 e, Rotations& rotations) {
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

// The QL iteration with its rotations applied to z: on a team, while the next are found.
bool tql2(int n, Vec1 d, Vec1 e, MatView z, HtdqlScratch& scratch, const Team& team) {
  Rotations rotations(z, n, scratch, team);
  return rotations.find_and_apply([&] { return find_rotations(n, d, e, rotations); });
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

// The members of the team for an order-n decomposition that may use `threads`.
Team team_for(int n, Threads threads) {
  if (n < kHtdqlTeamOrder) return Team{};
  const int groups = n / 32;  // at least two groups of 16 rows to each member
  const double order = static_cast<double>(n);
  return Team{worker_threads(threads, groups, order * order * order / groups, false)};
}

}  // namespace

bool TeamJudgement::judge(const TeamSpan& span) {
  const long long time = static_cast<long long>(span.members) * span.length;
  const bool bad = 2 * span.lost > time || 4 * span.waited > 3 * time;
  alone_ = alone_ || (bad && bad_before_);
  bad_before_ = bad;
  return alone_;
}

void htdql(int& n, std::span<float> d, std::span<float> e, MatView z, OutFile& listing, Threads threads) {
  HtdqlScratch scratch;
  htdql(n, d, e, z, listing, scratch, threads);
}

void htdql(int& n, std::span<float> d, std::span<float> e, MatView z, OutFile& listing, HtdqlScratch& scratch,
           Threads threads) {
  if (n <= 0) return;
  if (d.size() < static_cast<std::size_t>(n) || e.size() < static_cast<std::size_t>(n) || z.ld < n ||
      z.cols < n)
    throw std::logic_error("htdql: matrix larger than its storage");
  const Vec1 d1{d.first(static_cast<std::size_t>(n))};
  const Vec1 e1{e.first(static_cast<std::size_t>(n))};
  Team team = team_for(n, threads);
  scratch.went_alone = false;
  tred2(n, d1, e1, z, scratch, team);
  if (!tql2(n, d1, e1, z, scratch, team)) {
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
