#pragma once
// Descriptive moments of a sample, upper-tail probabilities of the common test statistics,
// and a printout of a series in decade lines.
#include <span>

#include "common/files.h"
#include "common/io.h"
#include "common/sink.h"

namespace lunvo {

struct Moments {
  float mean = 0.0f;
  float adev = 0.0f;      // average absolute deviation, divisor n
  float sd = 0.0f;        // standard deviation, divisor n - 1
  float variance = 0.0f;  // divisor n - 1
  float skewness = 0.0f;  // divisor n
  float kurtosis = 0.0f;  // divisor n, minus 3
};

// moment: the moments of the sample (n = x.size()), all sums 32-bit in sample order.
// A sample of fewer than 2 values pauses with "N must be at least 2" and goes on (its
// results are then not numbers); a zero variance pauses with "no skew or kurtosis when zero
// variance" and leaves the skewness and kurtosis at their sums of cubes and fourth powers.
Moments moment(std::span<const float> x, Sink& io);

// The kinds of statistic prob takes.
enum class ProbKind {
  kChiSquare = 1,  // chi-square with df1 degrees of freedom; one-sided
  kT = 2,          // Student t with df1 degrees of freedom; two-sided
  kNormal = 3,     // standard normal; two-sided
  kF = 4,          // F with df1 and df2 degrees of freedom; one-sided
};

// prob: the upper-tail probability of a statistic, from closed-form approximations: the
// statistic is turned into an F ratio (ratios below 1 are inverted with the degrees of
// freedom exchanged and the result complemented), Paulson's cube-root approximation
// (Abramowitz and Stegun 26.6.15) maps it to a normal deviate z, with a correction for a
// denominator of 3 or fewer degrees of freedom, and the normal tail comes from Abramowitz and
// Stegun 26.2.17 (0 once z^2/2 > 124). df2 is read only by the F kind; any kind outside the
// enumeration is taken as chi-square.
//
// Deliberate guards:
// - z keeps its sign: a negative z takes the tail from the other side, 1 - Q(|z|), with the
//   small-denominator correction applied to |z|; dropping the sign made t = 0.9 at 30 degrees
//   of freedom come out 0.621 instead of 0.375, and p not monotone in |t|;
// - a negative or zero statistic (chi-square, F) or degrees of freedom (chi-square, t, F)
//   gives 1.0, and an infinite statistic gives 0 instead of a not-a-number.
float prob(ProbKind kind, float statistic, int df1 = 0, int df2 = 0);

// prtdat: writes the series in decade lines, the decade's first year in an I5 field followed by
// up to ten values, F7.3 when thousandths is false, otherwise each as the integer part of
// (v + 0.0005) * 1000 in an I7 field. Slots of the first decade before first_year hold -99.9
// (or -99999). An empty series writes nothing.
void prtdat(std::span<const float> x, int first_year, OutFile& out, bool thousandths);

}  // namespace lunvo
