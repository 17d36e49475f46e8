#pragma once
// Column means, standard deviations and the correlation matrix of a block of a data matrix,
// with optional centring or standardisation of the block in place.
#include <span>

#include "common/files.h"
#include "common/matrix.h"
#include "common/parallel.h"

namespace lunvo {

// What cross does to the block after computing its statistics.
inline constexpr int kCrossKeep = 0;         // leave the data alone
inline constexpr int kCrossCentre = 1;       // subtract the mean (any value but 0 and 2)
inline constexpr int kCrossStandardise = 2;  // replace each value by its z-score

// What cross writes: 1 means and standard deviations, 2 the correlation matrix, 3 both,
// anything else nothing.
inline constexpr int kCrossPrintNothing = 0;

// Where cross puts its results; each holds at least nv entries (r: nv by nv).
struct CrossResults {
  std::span<float> means;  // column means, divisor n
  std::span<float> sds;    // column standard deviations, divisor n
  MatView r;               // the full square of correlations
};

// Statistics of rows 1..n of columns 1..nv of x. The rows are taken in order, updating the
// running column sums and the square of cross-products of deviations as each row arrives:
// R(j,l) += ((t x(k,l) - S(l)) (t x(k,j) - S(j))) / (t t - t), exact for the sum of products
// of deviations from the mean. All sums are 32-bit, in row order; the loops visit R in tiles,
// each element seeing its terms in that order.
//
// Where the processor has 512-bit vectors (AVX-512 F and VL) the quotients of a pass of rows
// through a tile are formed by reciprocal_quotient, eight at a time, when the pass's deviations
// keep every quotient exactly zero or finite and at least 2^-125 (see below); otherwise, and
// on other processors, by division. Both give every quotient's bits.
//
// Values at or below MISSING_VALUE take part in the statistics like any other value; only
// the centring or standardisation passes over them. Nothing is checked: a constant column
// has a standard deviation of 0 and non-finite correlations and z-scores.
void cross(MatView x, int n, int nv, const CrossResults& out, int standardize, int print, OutFile& listing);

// cross without a listing, for a block whose first `rows` columns are wanted against every
// column and the later ones against those only: the means, the standard deviations and the
// centred or standardised block of all nv columns, and rows 1..rows of the correlation matrix,
// each with the bits cross gives it. Rows rows + 1..nv of out.r are not touched (out.r needs
// only `rows` rows, and none when `rows` is 0). The matrix's tiles are formed on the `threads`
// (several when the block is large enough to gain from them), each element's sum unchanged.
void cross_rows(MatView x, int n, int nv, int rows, const CrossResults& out, int standardize, Threads threads);

// The quotient a / d of 32-bit reals, correctly rounded, by a multiplication with the 64-bit
// reciprocal rd = 1 / d (itself rounded to 64 bits): the 32-bit rounding of a rd, the same
// float as a / d whenever a / d is in the normal range.
//
// Why it is the same number: rd = (1 / d)(1 + e1) and a rd rounded to 64 bits is
// q' = (a / d)(1 + e1)(1 + e2), |e1|, |e2| <= 2^-53, so |q' - q| < 2^-51 |q| for q = a / d.
// Rounding to 32 bits gives the same result for q' as for q unless a rounding midpoint (a
// number of 25 significant bits halfway between two neighbouring floats) lies between them,
// or q' is past the overflow bound while q is not. Take q in the normal range, 2^e <= |q| <
// 2^(e+1) with e >= -126, where the midpoints are m = M 2^(e-24), M odd. Write a = A 2^ea and
// d = D 2^ed with integers |A|, D < 2^24 (signs aside: d > 0). q is never a midpoint: a = m d would make A's odd
// part (below 2^24) equal M D's (at least M > 2^24). So a - m d is a non-zero multiple of
// 2^min(ea, e-24+ed), and |q - m| = |a - m d| / d > 2^min(ea - ed - 24, e - 48) since d <
// 2^(ed+24); and |A| < 2^24 with |a| >= 2^e d >= 2^(e+ed) gives ea > e + ed - 24, so |q - m|
// > 2^(e-48) > 2^-49 |q|. The midpoints outside q's binade are further still (the nearest,
// below 2^e, lies 2^(e-25) from it), and the overflow bound is itself a midpoint: none lies
// between q and q', and q' rounds to the float q rounds to. Nothing under- or
// overflows in 64 bits: 2^-277 < |a rd| < 2^277 for every finite non-zero a and d.
//
// The argument is made for the normal range; outside it (q below 2^-126, where the rounding
// grid is fixed, or q infinite or not a number) cross does not rely on the reciprocal and
// divides. A zero a gives the signed zero a / d gives.
inline float reciprocal_quotient(float a, double rd) { return static_cast<float>(static_cast<double>(a) * rd); }

// cross's vector form of it: q[i] = reciprocal_quotient(a[i], 1 / d) for every i, where the
// processor has AVX-512 F and VL; false, and nothing written, where it has not.
bool reciprocal_quotients(std::span<const float> a, float d, std::span<float> q);

}  // namespace lunvo
