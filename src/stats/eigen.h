#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix, and a reproducible sign for
// eigenvectors.
#include <cstddef>
#include <span>
#include <vector>

#include "common/files.h"
#include "common/matrix.h"
#include "common/parallel.h"

namespace lunvo {

// The most QL iterations spent on one eigenvalue before htdql gives up.
inline constexpr int kHtdqlMaxIterations = 30;

// htdql: every eigenpair of the symmetric n-by-n matrix held in the lower triangle and
// diagonal of z (the upper triangle is scratch), in place, in 32-bit arithmetic.
//
// Householder reduction to tridiagonal form with the transformations accumulated (tred2),
// then the QL algorithm with implicit origin shifts (tql2), both after the Handbook for
// Automatic Computation, Vol. II, Linear Algebra (Wilkinson and Reinsch), with tol = 2^-100
// and macheps = 2^-24; then a selection sort of the pairs into decreasing order in which,
// among equal values, the one with the highest index wins. The loops are arranged to walk the
// column-major block down its columns and to keep the part in use in cache, while every
// element sees the procedures' operations in their order: the results are those of the
// procedures as written, bit for bit.
//
// On return d(1..n) holds the eigenvalues, largest first, column k of z the normalised
// eigenvector of d(k); e(1..n) is scratch. When an eigenvalue needs more than 30 QL
// iterations the failure record goes to the listing, n is set to 0 and the routine returns
// at once, leaving d, e and z unfinished.
//
// Deliberate guards:
// - the search for a negligible sub-diagonal element stops at n even when e(n) is no longer
//   exactly 0 (a non-finite matrix), so it never reads past the vectors;
// - the iteration goes on until |e(l)| <= b holds, so a NaN that spreads through the matrix
//   ends in the failure exit after 30 rounds instead of being returned as a result.
//
// `threads` are the threads it may work on (one by default); a matrix of order below
// kHtdqlTeamOrder is always decomposed on the calling thread alone. A team whose members lose
// their processors to other work, or wait for one another far more than they work, finishes on
// one thread. Every count gives the same bits.
void htdql(int& n, std::span<float> d, std::span<float> e, MatView z, OutFile& listing, Threads threads = {});

// The smallest order decomposed on several threads: below it, starting them costs more than
// they save.
inline constexpr int kHtdqlTeamOrder = 256;

// The room htdql works in: vectors that grow to the largest order decomposed and are kept. A
// caller that decomposes many matrices (one per predictand) keeps one and lends it to every
// call, so that nothing is allocated per call; htdql without it uses one of its own.
struct HtdqlScratch {
  std::vector<float> u, next_u, product;  // the reduction's Householder vectors and products
  std::vector<char> transforms;           // the accumulation: which steps transform
  std::vector<std::size_t> at;            // where step i's vector starts in rows
  std::vector<float> rows;                // the vectors copied out
  std::vector<std::vector<float>> panels;  // each thread's panel of columns
  std::vector<int> sweeps;                // the QL sweeps recorded, (l, m) pairs
  std::vector<float> cs, sn;              // and their rotations
  std::vector<int> sweeps_next;           // on several threads: the batch filled while the
  std::vector<float> cs_next, sn_next;    // other is applied
  std::vector<float> pad;                 // the last rows of z, padded to a whole vector
  // On several threads: the vectors divided by h copied out, the reduction's products (this
  // step's and the next), and each thread's own vectors.
  std::vector<float> columns, products;
  std::vector<float> lower;  // the reduction's lower triangle, packed (released once done)
  std::vector<std::vector<float>> members;
  // The last decomposition's team found that its members waited more than they worked (their
  // processors busy with other work) and finished on one thread.
  bool went_alone = false;
};
void htdql(int& n, std::span<float> d, std::span<float> e, MatView z, OutFile& listing, HtdqlScratch& scratch,
           Threads threads = {});

// Whether a team of htdql's goes on with one member. Its members' measures over a span of a
// few milliseconds, added up over the members: their time off a processor (waiting for one
// busy with other work) and their waits for one another. A span is bad when the members had a
// processor less than half of it, or waited for one another more than three quarters of it;
// after two bad spans in a row the team goes on alone, and stays alone. One bad span alone,
// as when some other work passes on a quiet machine, keeps the team.
struct TeamSpan {
  int members = 1;
  long long length = 0;  // nanoseconds, as all the measures
  long long lost = 0;
  long long waited = 0;
};
class TeamJudgement {
 public:
  // Judges the next span; true from the second of two bad spans in a row on.
  bool judge(const TeamSpan& span);

 private:
  bool bad_before_ = false;
  bool alone_ = false;
};

// gmas: gives each of columns 1..m of z (rows 1..n) a reproducible sign: a column whose
// negative elements have a larger sum of squares than its non-negative ones is negated.
void gmas(MatView z, int n, int m);

}  // namespace lunvo
