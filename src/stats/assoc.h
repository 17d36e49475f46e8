#pragma once
// How two series of equal length agree: Pearson correlation with its least-squares line, a
// robust correlation and line from biweight estimates, Spearman's rank correlation, Kendall's
// tau and Welch's t-test for the difference of two means, with their sorts and ranks.
#include <span>
#include <string>

namespace lunvo {

// A correlation and the line of y on x that goes with it.
struct Line {
  float r = 0.0f;
  float a = 0.0f;  // intercept
  float b = 0.0f;  // slope
};

// pearsn: r = Sxy / sqrt(Sxx Syy) from the sums of squares and products of deviations from
// the means, slope b = r sqrt(Syy/(n-1)) / sqrt(Sxx/(n-1)), intercept a = mean(y) - b mean(x).
// x and y have the same length n. No probability.
Line pearsn(std::span<const float> x, std::span<const float> y);

// Tuning constant of the biweight location and of robcor.
inline constexpr float kBiweightTuning = 9.0f;
// Rounds after which the biweight location iteration stops even without converging.
inline constexpr int kBiweightMaxRounds = 100;

struct Biweight {
  float location = 0.0f;
  float scale = 0.0f;
  float std_error = 0.0f;  // of the location
  float var_ratio = 0.0f;  // ordinary variance / scale^2
  int iterations = 0;
  std::string message;  // blank (80 characters) unless one of the conditions below
};

// biwgt: the biweight location (tuning constant k) and scale of x, after Mosteller and Tukey.
// x is sorted in place; work receives the sorted absolute deviations from the median.
// Both spans hold n values. The median starts the location iteration, which runs for n >= 6
// until the location moves by at most 0.001; the scale uses the fixed constant 9. For
// n <= 5 the scale is 1.5 MAD and the location the median. Every output is fresh on each
// call (NaN where nothing is computed).
//
// Conditions reported through the message (blank-padded to 80 characters):
// - n <= 0: location -999, "FATAL ERROR: N IS ZERO OR NEGATIVE";
// - n = 1: variance ratio -999, "WARNING ERROR: N = 1, NO MEAN OR VARIANCE COMPUTED";
// - MAD <= 0: "FATAL ERROR: MAD .LE. 0".
//
// Deliberate guards:
// - when no biweight scale can be formed (n = 1, or MAD <= 0, as in zero-heavy series) the
//   location is the median and the scale the classical standard deviation (divisor n - 1;
//   not a number for one value), never a value left from an earlier call;
// - the location iteration stops after 100 rounds, and a not-a-number step ends it at once.
Biweight biwgt(std::span<float> x, std::span<float> work, float k);

// The four work vectors robcor is lent, each of n values; all are overwritten.
struct RobcorWork {
  std::span<float> w1, w2, w3, w4;
};

// robcor: robust correlation r = (S+^2 - S-^2) / (S+^2 + S-^2) from the biweight scales of
// u + v and u - v, where u = x / Sx and v = y / Sy are the series over their own biweight
// scales; the robust line has slope r Sy / Sx and passes through the biweight locations.
Line robcor(std::span<const float> x, std::span<const float> y, const RobcorWork& work, float k);

// sort: ascending heapsort in place. sort2: the same, moving y along with x. The order of
// equal values is not defined.
void sort(std::span<float> x);
void sort2(std::span<float> x, std::span<float> y);

// crank: replaces the sorted values of w by their ranks, ties by their mid-rank, and returns
// the sum of t^3 - t over the groups of t tied values.
float crank(std::span<float> w);

struct Spearman {
  float d = 0.0f;        // sum of squared rank differences
  float zd = 0.0f;       // its deviation from the expected sum, in standard deviations
  float prob_d = 0.0f;   // two-sided normal probability of zd
  float rs = 0.0f;       // rank correlation
  float t = 0.0f;        // rs as a t statistic with n - 2 degrees of freedom
  float prob_rs = 0.0f;  // two-sided t probability of t
};

// spear: Spearman's rank correlation with tie corrections (after Press et al., Numerical
// Recipes). w1 and w2 (n values each) receive the ranks of x and of y, in the order of the
// ranks of y.
//
// Deliberate guard: with ties, rs is the standard tie-corrected form
// (1 - (6/e)(D + (sf + sg)/12)) / sqrt(fac), e = n^3 - n, which equals the Pearson correlation
// of the mid-ranks; halving the tie sums and dividing by fac itself made a tied series
// correlate 0.494 with itself. Without ties both forms are the same. A rank correlation that
// rounding puts at or beyond +-1 gives an infinite t of its sign rather than a not-a-number.
Spearman spear(std::span<const float> x, std::span<const float> y, std::span<float> w1, std::span<float> w2);

struct Kendall {
  float tau = 0.0f;
  float z = 0.0f;     // tau over its standard deviation under independence
  float prob = 0.0f;  // two-sided normal probability of z
};

// kendl1: Kendall's tau over all pairs; a pair tied in x counts only toward the y pairs, one
// tied in y only toward the x pairs, one tied in both toward neither.
Kendall kendl1(std::span<const float> x, std::span<const float> y);

struct MeanVar {
  float mean = 0.0f;
  float variance = 0.0f;  // divisor n - 1
};

// avevar: mean and variance of x.
MeanVar avevar(std::span<const float> x);

struct TTest {
  float t = 0.0f;
  float prob = 0.0f;  // two-sided
};

// tutest: Welch's t-test for the difference of the means of two samples of unequal
// variances; the probability uses the integer part of the Welch degrees of freedom (0, and so
// a probability of 1, when they are not a number).
TTest tutest(std::span<const float> xa, std::span<const float> xb);

}  // namespace lunvo
