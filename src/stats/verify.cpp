// verify: the verification statistics of one reconstruction over one or two year ranges.
#include "stats/verify.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/files.h"
#include "stats/assoc.h"
#include "stats/cross.h"
#include "stats/moment.h"

namespace lunvo {
namespace {

// The year-by-year table, to the listing only.
constexpr std::string_view kTableHeading =
    "(t20,'Verification Data'//t10,'Year',4x,'Actual',4x,'Estimate',4x,'Residual',4x,'Robust Estimate',4x,"
    "'Robust Residual'/)";
constexpr std::string_view kTableRow = "(t10,i4,f10.3,f11.3,f12.3,f16.3,f19.3)";
constexpr std::string_view kTableRule = "(t10,72('-'))";

// One line per statistic, on the console and then on the listing.
struct StatLine {
  std::string_view con;
  std::string_view lst;
};
constexpr StatLine kMeansLine{
    "(1x,'Equality of means -  diff:',f8.3,t40,' t-stat: ',f7.3,t60,'prob: ',f7.5)",
    "(/t10,'Equality of means -  diff:',f9.3,t49,' t-stat: ',f7.3,t69,'prob: ',f7.5)"};
constexpr StatLine kXprodLine{
    "(1x,'Cross-products means test:',f8.3,t40,' t-stat: ',f7.3,t60,'prob: ',f7.5)",
    "(/t10,'Cross-products means test:',f9.3,t49,' t-stat: ',f7.3,t69,'prob: ',f7.5)"};
constexpr StatLine kSignLine{
    "(1x,'Sign test:',t25,i5,'+',1x,i3,'-',t40,'z-score: ',f7.3,t60,'prob: ',f7.5)",
    "(t10,'Sign test:',t34,i5,'+',1x,i3,'-',t49,'z-score: ',f7.3,t69,'prob: ',f7.5)"};
constexpr StatLine kPearsonLine{
    "(1x,'Pearson correlation:',t25,'  r = ',f5.3,t40,' t-stat: ',f7.3,t60,'prob: ',f7.5)",
    "(t10,'Pearson correlation:',t34,'  r = ',f5.3,t49,' t-stat: ',f7.3,t69,'prob: ',f7.5)"};
constexpr StatLine kRobustLine{
    "(1x,'Robust correlation:',t25,'  r = ',f5.3,t40,' t-stat: ',f7.3,t60,'prob: ',f7.5)",
    "(t10,'Robust correlation:',t34,'  r = ',f5.3,t49,' t-stat: ',f7.3,t69,'prob: ',f7.5)"};
constexpr StatLine kSpearmanLine{
    "(1x,'Spearman correlation:',t25,'  r = ',f5.3,t40,' t-stat: ',f7.3,t60,'prob: ',f7.5)",
    "(t10,'Spearman correlation:',t34,'  r = ',f5.3,t49,' t-stat: ',f7.3,t69,'prob: ',f7.5)"};
constexpr StatLine kKendallLine{
    "(1x,'Kendall TAU:',t25,'  t = ',f5.3,t40,'z-score: ',f7.3,t60,'prob: ',f7.5)",
    "(t10,'Kendall TAU:',t34,'  t = ',f5.3,t49,'z-score: ',f7.3,t69,'prob: ',f7.5)"};
constexpr StatLine kReCeLines{
    "(1x,'Reduction of Error: ',t28,f8.3/1x,'Coeff. of Efficiency: ',t28,f8.3)",
    "(t10,'Reduction of Error:',t32,f13.3/t10,'Coeff. of Efficiency:',t32,f13.3)"};

// A statistic with its test statistic (t or z) and its probability.
struct Tested {
  float value = 0.0f;
  float stat = 0.0f;
  float p = 1.0f;
};

// What cannot be formed counts as no evidence at all.
constexpr Tested kNotFormed{0.0f, 0.0f, 1.0f};

// The probability of a positive association: half the two-tailed probability when the test
// statistic is positive, 1 otherwise.
float upper_half(float stat, float two_tailed) { return stat > 0.0f ? two_tailed / 2.0f : 1.0f; }

// The guards of every statistic, in one place: a value that is not finite cannot be formed; a
// test statistic or probability that is not a number leaves the value without a test.
Tested tested(float value, float stat, float p) {
  if (!std::isfinite(value)) return kNotFormed;
  if (std::isnan(stat) || std::isnan(p)) return {value, 0.0f, 1.0f};
  return {value, stat, p};
}

// A statistic without a test: 0 when it cannot be formed.
float formed(float value) { return std::isfinite(value) ? value : 0.0f; }

// A correlation r of n pairs as a t statistic with n - 2 degrees of freedom:
// t = r / sqrt((1 - r^2) / (n - 2)) in 32-bit, 1 - r^2 held at 0 so that |r| = 1 gives an
// infinite t (probability 0); with 2 pairs or fewer there is no test.
Tested correlation_test(float r, int n) {
  if (!std::isfinite(r)) return kNotFormed;
  if (n <= 2) return {r, 0.0f, 1.0f};
  const float q = std::max(1.0f - r * r, 0.0f);
  const float t = r / std::sqrt(q / static_cast<float>(n - 2));
  return tested(r, t, upper_half(t, prob(ProbKind::kT, t, n - 2)));
}

// A rank correlation tested by its own t; the same rules as a correlation.
Tested rank_test(float rs, float t, float two_tailed, int n) {
  if (!std::isfinite(rs)) return kNotFormed;
  if (n <= 2) return {rs, 0.0f, 1.0f};
  return tested(rs, t, upper_half(t, two_tailed));
}

// The cross products of the years, split by sign; every sum 64-bit.
struct CrossProducts {
  int n_plus = 0;  // years that agree (P > 0)
  int n_minus = 0;
  double s_plus = 0.0;  // sums of P
  double s_minus = 0.0;
  double q_plus = 0.0;  // sums of P^2 (the square formed in 32-bit)
  double q_minus = 0.0;

  void add(float p) {
    if (p > 0.0f) {
      ++n_plus;
      s_plus = s_plus + p;
      q_plus = q_plus + p * p;
    } else {
      ++n_minus;
      s_minus = s_minus + p;
      q_minus = q_minus + p * p;
    }
  }
};

// Sign test: z = (n+ + h - N/2) / (sqrt(N) / 2), h = +0.5 when n+ < n- and -0.5 otherwise.
Tested sign_test(const CrossProducts& c) {
  const int total = c.n_plus + c.n_minus;
  if (total == 0) return kNotFormed;
  const float fn = static_cast<float>(total);
  const float h = c.n_plus < c.n_minus ? 0.5f : -0.5f;
  const float z = (static_cast<float>(c.n_plus) + h - fn / 2.0f) / (std::sqrt(fn) / 2.0f);
  return {static_cast<float>(c.n_plus), z, upper_half(z, prob(ProbKind::kNormal, z))};
}

// Cross-products means test: M+ = S+/n+, M- = |S-/n-|, v = (Q - n M^2)/(n - 1) per sign in
// 32-bit, t = (M+ - M-) / sqrt(v+/n+ + v-/n-) in 64-bit; value is M+ - M-.
Tested xprod_test(const CrossProducts& c) {
  const double m_plus = c.n_plus > 0 ? c.s_plus / c.n_plus : 0.0;
  const double m_minus = c.n_minus > 0 ? std::fabs(c.s_minus / c.n_minus) : 0.0;
  // Only a sign with 2 years or more has a variance; rounding never makes one negative.
  auto term = [](int n, double q, double m) {
    if (n < 2) return 0.0;
    const float v = static_cast<float>((q - n * (m * m)) / (n - 1));
    return static_cast<double>(std::max(v, 0.0f)) / n;
  };
  const double var = term(c.n_plus, c.q_plus, m_plus) + term(c.n_minus, c.q_minus, m_minus);
  const float diff = static_cast<float>(m_plus - m_minus);
  if (!(var > 0.0)) return tested(diff, 0.0f, 1.0f);
  const float t = static_cast<float>((m_plus - m_minus) / std::sqrt(var));
  const int df = std::max(c.n_plus, 2) + std::max(c.n_minus, 2) - 2;
  const float p = t < 0.0f ? 1.0f : prob(ProbKind::kT, t, df) / 2.0f;
  return tested(diff, t, p);
}

void write(Sink& out, const StatLine& line, const Tested& s) {
  out.con(line.con, s.value, s.stat, s.p);
  out.lst(line.lst, s.value, s.stat, s.p);
}

}  // namespace

std::array<float, VERIFY_ENTRIES> VerifyStats::entries() const {
  return {pearson_r,   pearson_p,  robust_r, robust_p, spearman_r, spearman_p,  // 1-6
          re,          ce,                                                      // 7-8
          agree,       disagree,   sign_p,                                      // 9-11
          kendall_tau, kendall_p,                                               // 12-13
          mean_diff,   mean_diff_p,                                             // 14-15
          xprod_t,     xprod_p,                                                 // 16-17
          median_re,   median_ce};                                              // 18-19
}

VerifyStats verify(const VerifyCall& call, VerifyScratch& scratch, Sink& out) {
  const VerifySegments& seg = call.segments;
  const MatView w = call.work;
  const int n = seg.rows();
  if (seg.count1 < 0 || seg.count2 < 0 || w.cols < 7 || n > w.ld || n > RESAMPLE_PAIRS)
    throw std::logic_error("verify: segments larger than the work matrix or the resample arrays");
  const bool long_output = call.output_length == 'L' || call.output_length == 'l';
  const auto rows = static_cast<std::size_t>(n);
  const std::span<const float> actual(w.col(1), rows);
  const std::span<const float> estimate(w.col(2), rows);
  auto work_col = [&](int j) { return std::span<float>(w.col(j), rows); };

  // Means of the actual values and the estimates; cross prints nothing here.
  OutFile no_listing;
  cross(w, n, 2, CrossResults{scratch.means, scratch.sds, MatView{scratch.r.data(), 2, 2}}, kCrossKeep,
        kCrossPrintNothing, no_listing);
  const float abar = scratch.means[0];

  const Line pearson = pearsn(estimate, actual);
  Line robust = robcor(estimate, actual, RobcorWork{work_col(4), work_col(5), work_col(6), work_col(7)},
                       kBiweightTuning);
  if (!std::isfinite(robust.a) || !std::isfinite(robust.b)) robust.a = robust.b = 0.0f;

  if (long_output) out.lst(kTableHeading);
  CrossProducts xp;
  for (int i = 1; i <= n; ++i) {
    const bool first_segment = i <= seg.count1;
    if (long_output && i == seg.count1 + 1 && seg.count1 > 0) out.lst(kTableRule);
    const int year = first_segment ? seg.first_year1 + i - 1 : seg.first_year2 + (i - seg.count1) - 1;
    const float a = w(i, 1);
    const float e = w(i, 2);
    const float residual = a - e;
    w(i, 3) = residual;
    const float robust_estimate = robust.a + robust.b * e;
    const float robust_residual = a - robust_estimate;
    if (long_output) out.lst(kTableRow, year, a, e, residual, robust_estimate, robust_residual);
    xp.add((e - abar) * (a - abar));
  }

  VerifyStats s;
  const TTest welch = tutest(actual, estimate);
  const Tested means = tested(scratch.means[0] - scratch.means[1], welch.t, welch.prob);
  s.mean_diff = means.value;
  s.mean_diff_p = means.p;
  if (long_output) write(out, kMeansLine, means);

  const Tested sign = sign_test(xp);
  s.agree = static_cast<float>(xp.n_plus);
  s.disagree = static_cast<float>(xp.n_minus);
  s.sign_p = sign.p;

  const Tested xprod = xprod_test(xp);
  s.xprod_t = xprod.stat;
  s.xprod_p = xprod.p;
  if (long_output) {
    write(out, kXprodLine, xprod);
    out.con(kSignLine.con, xp.n_plus, xp.n_minus, sign.stat, sign.p);
    out.lst(kSignLine.lst, xp.n_plus, xp.n_minus, sign.stat, sign.p);
  }

  const Tested pr = correlation_test(pearson.r, n);
  s.pearson_r = pr.value;
  s.pearson_p = pr.p;
  if (long_output) write(out, kPearsonLine, pr);

  const Tested rr = correlation_test(robust.r, n);
  s.robust_r = rr.value;
  s.robust_p = rr.p;
  if (long_output) write(out, kRobustLine, rr);

  const Spearman sp = spear(actual, estimate, work_col(4), work_col(5));
  const Tested sr = rank_test(sp.rs, sp.t, sp.prob_rs, n);
  s.spearman_r = sr.value;
  s.spearman_p = sr.p;
  if (long_output) write(out, kSpearmanLine, sr);

  const Kendall kd = kendl1(actual, estimate);
  const Tested kt = tested(kd.tau, kd.z, upper_half(kd.z, kd.prob));
  s.kendall_tau = kt.value;
  s.kendall_p = kt.p;
  if (long_output) write(out, kKendallLine, kt);

  const ReCeMedians boot = crosval2(actual, estimate, call.reference_mean, scratch.resample);
  s.median_re = formed(boot.re);
  s.median_ce = formed(boot.ce);

  const ReCe rc = rece(actual, estimate, call.reference_mean);
  s.re = formed(rc.re);
  s.ce = formed(rc.ce);
  if (long_output) {
    out.con(kReCeLines.con, s.re, s.ce);
    out.lst(kReCeLines.lst, s.re, s.ce);
  }
  return s;
}

}  // namespace lunvo
