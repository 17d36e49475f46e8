#pragma once
// Column means, standard deviations and the correlation matrix of a block of a data matrix,
// with optional centring or standardisation of the block in place.
#include <span>

#include "common/files.h"
#include "common/matrix.h"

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
// Values at or below MISSING_VALUE take part in the statistics like any other value; only
// the centring or standardisation passes over them. Nothing is checked: a constant column
// has a standard deviation of 0 and non-finite correlations and z-scores.
void cross(MatView x, int n, int nv, const CrossResults& out, int standardize, int print, OutFile& listing);

}  // namespace lunvo
