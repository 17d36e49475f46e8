#pragma once
// Verification of a reconstruction against the actual series it reconstructs, over one year
// range or two: correlations (Pearson, robust, Spearman, Kendall), reduction of error and
// coefficient of efficiency with their bootstrap medians, the sign test, the difference of
// means and the cross-products means test. Also the routines only verification uses: `rece`,
// the bootstrap `crosval2`, the leave-one-out variants `crosval` and `crosval1` (which nothing
// calls), the median and fourths `mfs` and the Wichmann-Hill generator `random`.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/matrix.h"
#include "common/sink.h"

namespace lunvo {

// Bootstrap replicates of RE and CE in every verification.
inline constexpr int BOOTSTRAP_REPLICATES = 301;
// Pairs the resample and leave-one-out arrays hold (a series never has more than
// MAX_PREDICTAND_YEARS years).
inline constexpr int RESAMPLE_PAIRS = 304;
// Entries of the verification statistics vector.
inline constexpr int VERIFY_ENTRIES = 19;

// ---------------------------------------------------------------------------------------------
// random: the Wichmann-Hill generator (Applied Statistics algorithm AS 183).

// The generator's three seeds: the only values the verification keeps from one draw to the
// next. The bootstrap resets them at the start of every call, so its medians depend on its
// arguments alone.
struct RandomSeeds {
  static constexpr std::int32_t kStartX = 12848;
  static constexpr std::int32_t kStartY = 13079;
  static constexpr std::int32_t kStartZ = 22085;

  std::int32_t x = kStartX;
  std::int32_t y = kStartY;
  std::int32_t z = kStartZ;

  void reset() { *this = RandomSeeds{}; }
  // random: x = 171 x mod 30269, y = 172 y mod 30307, z = 170 z mod 30323, then the
  // fractional part of y/30307 + x/30269 + z/30323 added in that order in 32-bit reals; a
  // value in [0, 1).
  float next();
};

// ---------------------------------------------------------------------------------------------
// RE and CE.

struct ReCe {
  float re = 0.0f;     // reduction of error against the reference mean
  float term1 = 0.0f;  // -sum f^2 / sum d^2
  float term2 = 0.0f;  // 2 n dbar fbar / sum d^2
  float term3 = 0.0f;  // 2 (sum d f - n dbar fbar) / sum d^2
  float ce = 0.0f;     // coefficient of efficiency
};

// rece: with d = actual - M and f = estimate - M (M the reference mean), all sums 64-bit:
// RE = (term2 + term1) + term3 added in 32-bit, which is 1 - sum (actual - estimate)^2 /
// sum (actual - M)^2; CE = 1 - sum (d - f)^2 / (sum d^2 - n dbar^2), the same against the mean
// of the actual values themselves.
//
// Deliberate guards: when every actual value equals M (and with no values) RE and its three
// terms are 0; when the actual values are all equal (no variance about their own mean) CE is
// 0. Neither ratio is then formed, so neither comes back as a not-a-number or an infinity.
ReCe rece(std::span<const float> actual, std::span<const float> estimate, float reference_mean);

// ---------------------------------------------------------------------------------------------
// Median and fourths.

struct Fourths {
  float median = 0.0f;
  float upper = 0.0f;   // upper fourth
  float lower = 0.0f;   // lower fourth
  float spread = 0.0f;  // upper - lower
  float min = 0.0f;
  float max = 0.0f;
};

// mfs: sorts x ascending in place (`sort`); with h = n div 2 the median is
// (x[h+1] + x[n-h]) / 2; with m = (n+1) div 2 and k = m div 2 the lower fourth is
// (x[k+1] + x[m-k]) / 2 and the upper (x[n-m+k+1] + x[n-k]) / 2 (1-based).
//
// Deliberate guards: values that are not numbers are set after all the others, so the sort
// sees only numbers and its result is defined (the rest is ordered as without them); an
// empty sample gives every summary 0.
Fourths mfs(std::span<float> x);

// ---------------------------------------------------------------------------------------------
// Bootstrap and leave-one-out.

// The generator's draws from its start seeds, in order, as many as any bootstrap on this scratch
// has needed so far. Every bootstrap resets the seeds, so each one reads the same draws from the
// first on: they are drawn once and read again by every later call.
class StartDraws {
 public:
  // The first `count` draws from the start seeds, drawing those not held yet.
  std::span<const float> first(std::size_t count);

 private:
  RandomSeeds seeds_;  // after the last draw held
  std::vector<float> u_;
};

// Fixed arrays of the bootstrap and of the leave-one-out routines, with the generator's draws;
// owned by the caller, reused from call to call.
struct ResampleScratch {
  StartDraws draws;
  std::array<float, RESAMPLE_PAIRS> actual{};    // the pairs kept by the leave-one-out routines
  std::array<float, RESAMPLE_PAIRS> estimate{};
  std::array<float, RESAMPLE_PAIRS> fitted{};    // crosval's leave-one-out predictions
  std::array<float, RESAMPLE_PAIRS> re{};        // per replicate, or per year left out
  std::array<float, RESAMPLE_PAIRS> ce{};
};

struct ReCeMedians {
  float re = 0.0f;
  float ce = 0.0f;
};

// crosval2: resets the seeds, then draws BOOTSTRAP_REPLICATES resamples of the n pairs with
// replacement (pair k = trunc(n u) + 1, n u formed in 32-bit, for each of n draws u), runs
// `rece` on each with the same reference mean, and returns the medians (`mfs`) of the
// replicate REs and CEs: the 151st smallest of each.
//
// The replicates are worked side by side: each takes its n draws in the generator's order and
// adds its pairs to rece's sums in the order drawn, so every replicate's RE and CE have the
// bits of rece on its resample.
//
// Deliberate guard: a draw never takes a pair past the n-th.
ReCeMedians crosval2(std::span<const float> actual, std::span<const float> estimate, float reference_mean,
                     ResampleScratch& scratch);

// crosval: leave-one-out regression. For each year k the least-squares line of the predictand
// on the predictor over the other n - 1 pairs (`pearsn`) predicts year k; RE and CE (`rece`)
// of the predictand against the n predictions. With fewer than 3 years no line can be fitted
// and the predictions are not numbers. No routine of the program calls it.
ReCe crosval(std::span<const float> predictor, std::span<const float> predictand, float reference_mean,
             ResampleScratch& scratch);

// crosval1: leave-one-out RE and CE. For each year k, `rece` of the first series (actual)
// against the second (estimate) over the other n - 1 pairs; the medians (`mfs`) of the n REs
// and of the n CEs. No routine of the program calls it.
ReCeMedians crosval1(std::span<const float> actual, std::span<const float> estimate, float reference_mean,
                     ResampleScratch& scratch);

// ---------------------------------------------------------------------------------------------
// verify.

// The rows verify reads: segment 1 in rows 1..count1, segment 2 in the rows after it. Either
// or both may be empty.
struct VerifySegments {
  int count1 = 0;
  int first_year1 = 0;  // the year of row 1 (for the printed table)
  int count2 = 0;
  int first_year2 = 0;  // the year of row count1 + 1
  int rows() const { return count1 + count2; }
};

// One verification: what verify reads and where it works.
struct VerifyCall {
  // ld rows by at least 7 columns: column 1 the actual values and column 2 the estimates in
  // rows 1..rows(), both left as they are; column 3 receives the residuals (actual - estimate),
  // columns 4 to 7 are work space.
  MatView work;
  float reference_mean = 0.0f;  // RE is measured against it: the calibration mean of the actual
  VerifySegments segments;
  char output_length = 'S';  // 'L' or 'l': long output; anything else prints nothing
};

// verify's own work areas, owned by the caller and reused; one per verification running at
// the same time.
struct VerifyScratch {
  std::array<float, 2> means{};  // of the actual values and the estimates (divisor n)
  std::array<float, 2> sds{};
  std::array<float, 4> r{};      // their 2 x 2 correlation block
  ResampleScratch resample;
};

// The verification statistics vector. Probabilities are one-tailed for a positive association
// (a correlation, z or t at or below 0 gives 1), except that of the difference of means, which
// is two-tailed.
struct VerifyStats {
  float pearson_r = 0.0f;
  float pearson_p = 1.0f;
  float robust_r = 0.0f;
  float robust_p = 1.0f;
  float spearman_r = 0.0f;
  float spearman_p = 1.0f;
  float re = 0.0f;
  float ce = 0.0f;
  float agree = 0.0f;     // sign test: years whose cross product is positive
  float disagree = 0.0f;  // zero or negative
  float sign_p = 1.0f;
  float kendall_tau = 0.0f;
  float kendall_p = 1.0f;
  float mean_diff = 0.0f;  // mean of the actual values minus mean of the estimates
  float mean_diff_p = 1.0f;
  float xprod_t = 0.0f;  // cross-products means test
  float xprod_p = 1.0f;
  float median_re = 0.0f;  // bootstrap medians
  float median_ce = 0.0f;

  // Entries 1 to 19 in the order of the statistics tables.
  std::array<float, VERIFY_ENTRIES> entries() const;
};

// verify: the statistics of the estimates against the actual values over both segments
// (n = rows(); every mean is over all n rows). With long output it writes the year-by-year
// table (residual, robust estimate and robust residual) to the listing and one line per
// statistic to the console and the listing; short output writes nothing. It reads only the
// call and writes only column 3 to 7 of the work matrix, the scratch and the sink.
//
// Deliberate guards (no statistic is ever not a number, whatever the segments hold):
// - a statistic that cannot be formed (no years, a constant series, a value that is not a
//   number) is 0, its test statistic 0 and its probability 1;
// - with 2 years or fewer a correlation's t is 0 and its probability 1; |r| = 1 gives an
//   infinite t and probability 0 (1 - r^2 is held at 0);
// - the sign test with no years has z = 0;
// - in the cross-products test a sign with fewer than 2 years contributes its mean (0 with no
//   years) but no variance term, a variance term below 0 from rounding counts as 0, and with
//   no variance left t = 0 and p = 1; its degrees of freedom count at least 2 per sign;
// - a robust line that cannot be formed is taken as intercept 0 and slope 0 in the table.
// A rows() beyond the work matrix or the resample arrays, or fewer than 7 work columns, is a
// programming error (std::logic_error).
VerifyStats verify(const VerifyCall& call, VerifyScratch& scratch, Sink& out);

}  // namespace lunvo
