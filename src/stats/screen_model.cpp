// Model selection for one predictand over its K standardised component scores: the entry order,
// the step table with its four criteria, the chosen model with its F test and coefficients, the
// correlations-and-betas file, the calibration estimates with their residual diagnostics, and
// the reconstruction over all predictor years.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "stats/acf.h"
#include "stats/cross.h"
#include "stats/indexx.h"
#include "stats/moment.h"
#include "stats/screen.h"

namespace lunvo {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::string_view kStar = "*";
constexpr std::string_view kNoStar = " ";

std::string_view mark(bool on) { return on ? kStar : kNoStar; }

// The correlation of component k with the predictand, column K + 1 of the correlations of the
// K retained components and the predictand.
float r_of(const ScreenScratch& s, int k, int retained) { return s.r(k, retained + 1); }

void report_order(const ScreenOptions& o, int order, Sink& out) {
  switch (o.criterion) {
    case '1':
      out.con("(/1x,'Best order model using t-statistic: ',i2)", order);
      out.lst("(/t10,'Best order model using t-statistic: ',i2)", order);
      break;
    case '2':
      out.con("(/1x,'Best order model using t-probability: ',i2)", order);
      out.lst("(/t10,'Best order model using t-probability: ',i2)", order);
      break;
    case '3':
      out.con("(/1x,'Best order model using maximum adjusted RSQ: ',i2)", order);
      out.lst("(/t10,'Best order model using maximum adjusted RSQ ',i2)", order);
      break;
    case '4':
      out.con("(/1x,'Best order model using minimum AIC criterion: ',i2)", order);
      out.lst("(/t10,'Best order model using minimum AIC criterion: ',i2)", order);
      break;
    default: break;
  }
}

// Betas and standard errors of the screened predictors, into columns 2 and 3 of s.stats; the
// listing table when there are at least two screened predictors.
void coefficients(const CalibrationContext& in, int q, int k, int order, float mse, ScreenScratch& s, Sink& out) {
  if (q >= 2) {
    out.lst("(/t10,'Regression Coefficients In Terms Of Original Screened Predictors'/)");
    out.lst("(t10,'Number     Variable     Beta     Std Err   Predictor series used')");
  }
  const float root_mse = std::sqrt(mse);
  for (int a = 1; a <= q; ++a) {
    float beta = 0.0f;
    float se = 0.0f;
    for (int step = 1; step <= order; ++step) {
      const int e = s.order[static_cast<std::size_t>(step - 1)];
      const float loading = s.screened_r(a, e);
      const float root_lambda = std::sqrt(s.eigenvalues[static_cast<std::size_t>(e - 1)]);
      beta = beta + loading * r_of(s, e, k) / root_lambda;
      se = se + root_mse * (loading * loading) / root_lambda;
    }
    s.stats(a, 2) = beta;
    s.stats(a, 3) = se;
    if (q >= 2) {
      const int p = s.screened[static_cast<std::size_t>(a - 1)];
      out.lst("(t10,i4,i12,f12.4,a,f10.4,4x,a)", a, p, beta, mark(std::fabs(beta) > 2.0f * se), se,
              std::string_view(in.names[static_cast<std::size_t>(p - 1)]).substr(0, 22));
    }
  }
}

std::string betas_file(const CalibrationContext& in, int j, int q, const ScreenScratch& s) {
  std::string text = fmt("(1x,'correlation and regression betas for predictand: ',i4)", j);
  text += fmt("('  num   var     lon     lat     corr    beta    serr    Predictor series used')");
  for (int a = 1; a <= q; ++a) {
    const int p = s.screened[static_cast<std::size_t>(a - 1)];
    const Coord& where = in.coords[static_cast<std::size_t>(p - 1)];
    const std::array<float, 3> row{s.stats(a, 1), s.stats(a, 2), s.stats(a, 3)};
    text += fmt("(i5,i6,f9.2,f8.2,3f8.3,4x,a)", a, p, where.lon, where.lat, std::span<const float>(row),
                std::string_view(in.names[static_cast<std::size_t>(p - 1)]).substr(0, 22));
  }
  return text;
}

// Calibration estimates and residual diagnostics of the chosen model.
void diagnostics(const CalibrationContext& in, const ScreenOptions& o, int k, int order, ScreenScratch& s, Sink& out) {
  const int n = in.cal_years;
  const float mean_y = s.means[static_cast<std::size_t>(k)];
  const float sd_y = s.sds[static_cast<std::size_t>(k)];
  if (o.long_output()) {
    out.lst("(//t19,'Regression Estimates'//t10,'Year',4x,'Actual',4x,'Estimate',4x,'Residual'/)");
  }
  int positive = 0;
  int negative = 0;
  for (int t = 1; t <= n; ++t) {
    float z = 0.0f;
    for (int step = 1; step <= order; ++step) {
      const int e = s.order[static_cast<std::size_t>(step - 1)];
      z = z + s.cal(t, e) * r_of(s, e, k);
    }
    const float actual = sd_y * s.cal(t, k + 1) + mean_y;
    const float estimate = sd_y * z + mean_y;
    const float residual = actual - estimate;
    if (residual > 0.0f) {
      ++positive;
    } else {
      ++negative;
    }
    s.cal(t, 1) = actual;
    s.cal(t, 2) = estimate;
    s.cal(t, 3) = residual;
    if (o.long_output()) out.lst("(t10,i4,f10.3,f11.3,f12.3)", in.cal_first + t - 1, actual, estimate, residual);
  }

  float sse = 0.0f;
  float d = 0.0f;
  int runs = 1;
  for (int t = 1; t <= n; ++t) {
    const float e = s.cal(t, 3);
    sse = sse + e * e;
    if (t >= 2) {
      const float before = s.cal(t - 1, 3);
      d = d + (e - before) * (e - before);
      if (before * e < 0.0f) ++runs;
    }
  }
  // Residuals that are all zero (an exact fit) have no Durbin-Watson statistic: it is reported
  // as 0, as the runs test and the serial correlation report theirs.
  const float dw = sse > 0.0f ? d / sse : 0.0f;

  out.lst("(/t20,'     Mean     Std Dev     Skew     Kurtosis     Serial r'/)");
  constexpr std::array<std::string_view, 3> rows{
      "(t10,'Actual',t20,f9.4,f12.4,f9.4,f12.4,f13.4)",
      "(t10,'Estimate',t20,f9.4,f12.4,f9.4,f12.4,f13.4)",
      "(t10,'Residual',t20,f9.4,f12.4,f9.4,f12.4,f13.4)",
  };
  for (int c = 1; c <= 3; ++c) {
    const std::span<float> column(s.cal.col(c), static_cast<std::size_t>(n));
    const Moments m = moment(column, out);
    std::array<float, 2> r{};
    std::array<float, 2> pacf{};
    std::array<float, 2> band{};
    acf(column, 1, r, pacf, band);
    out.lst(rows[static_cast<std::size_t>(c - 1)], m.mean, m.sd, m.skewness, m.kurtosis + 3.0f, r[0]);
  }

  const float fp = static_cast<float>(positive);
  const float fq = static_cast<float>(negative);
  const float two_pq = 2.0f * fp * fq;
  const float mu = two_pq / (fp + fq) + 1.0f;
  const float v = two_pq * (two_pq - fp - fq) / ((fp + fq) * (fp + fq) * (fp + fq - 1.0f));
  float z_few = 0.0f;
  float z_many = 0.0f;
  float p_few = 0.0f;
  float p_many = 0.0f;
  if (v > 0.0f) {
    const float fr = static_cast<float>(runs);
    z_few = (fr - mu + 0.5f) / std::sqrt(v);
    z_many = (fr - mu - 0.5f) / std::sqrt(v);
    p_few = 0.5f * prob(ProbKind::kNormal, z_few, 0, 0);
    p_many = 0.5f * prob(ProbKind::kNormal, z_many, 0, 0);
  }

  OutFile unused;
  cross(s.cal, n, 3, CrossResults{s.means, s.sds, s.r.view()}, kCrossKeep, kCrossPrintNothing, unused);
  out.lst("(/t10,'Durbin-Watson Stat =',f10.4,5x'degrees-of-freedom = ',i2,'  and',i4//t10,'Positive Residuals = ',"
          "i3,16x,'Negative Residuals = ',i3/t10,'Expected number of runs = ',f9.2,5x,'Actual number of runs = ',i3)",
          dw, order, n, positive, negative, mu, runs);
  out.lst("(t10,'Too few runs z-score = ',f12.3,5x,'prob = ',f8.5/t10,'Too many runs z-score = ',f11.3,5x,"
          "'prob = ',f8.5)",
          z_few, p_few, z_many, p_many);
  // A column without variance (the residuals of an exact fit) correlates with nothing: 0.
  const auto correlation = [&s](int a, int b) {
    const bool varies = s.sds[static_cast<std::size_t>(a - 1)] > 0.0f && s.sds[static_cast<std::size_t>(b - 1)] > 0.0f;
    return varies ? s.r(a, b) : 0.0f;
  };
  out.lst("(/t10,'Actual vs. Estimates correlation =',f13.4)", correlation(1, 2));
  out.lst("(t10,'Estimates vs. Residuals correlation =',f10.4)", correlation(2, 3));
  out.lst("(t10,'Actual vs. Residuals correlation =',f13.4)", correlation(1, 3));
}

}  // namespace

StepChoice step_table(std::span<const int> order, std::span<const float> r, int n, const ScreenOptions& o,
                      bool console, Sink& out) {
  const float fn = static_cast<float>(n);
  if (console) {
    out.con("(/T25,'Regression Model Results'//1X,'Step',2X,'Eigen',2X,'Corr',2X,'t-stat',3X,'Prob',3X,'RSQ',"
            "2X,'Cum RSQ',2X,'Adj RSQ',2X,'Adj RE',4X,'AIC'/)");
  }
  out.lst("(1H1/T35,'Regression Model Results'//t10,'Step',2X,'Eigen',2X,'Corr',2X,'t-stat',3X,'Prob',3X,'RSQ',"
          "2X,'Cum RSQ',2X,'Adj RSQ',2X,'Adj RE',4X,'AIC'/)");

  std::array<int, 4> tracker{0, 0, 0, 0};
  float best_adj = 0.0f;
  float best_aic = 0.0f;
  StepChoice choice;
  const int chosen = o.criterion - '1';  // 0..3 for the four criteria, anything else none
  const bool criterion = chosen >= 0 && chosen < 4;
  const int k = static_cast<int>(order.size());
  float cum = 0.0f;
  for (int step = 1; step <= k; ++step) {
    const int e = order[static_cast<std::size_t>(step - 1)];
    const float re = r[static_cast<std::size_t>(e - 1)];
    const float fs = static_cast<float>(step);
    const float rsq = re * re;
    cum = cum + rsq;
    // A step that leaves no residual degrees of freedom is shown but never chosen; minimum AIC
    // also needs N - s - 2 > 0 for its correction term.
    const bool fits = n - step - 1 > 0;
    const bool fits_aic = n - step - 2 > 0;
    std::array<bool, 4> moved{false, false, false, false};

    // What the step leaves unexplained is never below zero (an exact fit leaves nothing). A step
    // with no residual degree of freedom has an adjusted RSQ of -Inf and, with none for the AIC
    // correction, an AIC of +Inf, whatever it explains.
    const float rest = unexplained(cum);
    const float adj = n - step - 1 == 0
                          ? -kInfinity
                          : 1.0f - static_cast<float>(n - 1) / static_cast<float>(n - step - 1) * rest;
    if (fits && adj > best_adj) {
      tracker[2] = step;
      best_adj = adj;
      moved[2] = true;
    }
    const float adj_re = adj - (1.0f - adj) * fs / static_cast<float>(n + 1);
    const float t = re / std::sqrt(unexplained(re * re) / static_cast<float>(n - 2));
    if (fits && std::fabs(t) > o.t_cutoff) {
      tracker[0] = step;
      moved[0] = true;
    }
    const float p = prob(ProbKind::kT, t, n - 2, 0);
    if (fits && p < o.p_cutoff) {
      tracker[1] = step;
      moved[1] = true;
    }
    const float aic = n - step - 2 == 0 ? kInfinity
                                        : fn * std::log(rest) + 2.0f * (fs + 1.0f) +
                                              2.0f * (fs + 1.0f) * (fs + 2.0f) / static_cast<float>(n - step - 2);
    if (fits_aic && aic < best_aic) {
      tracker[3] = step;
      best_aic = aic;
      moved[3] = true;
    }
    if (criterion && moved[static_cast<std::size_t>(chosen)]) choice.rsq = cum;

    out.lst("(t10,i3,i6,f8.3,f8.3,a,f6.4,a,f5.3,f8.3,f8.3,a,f8.3,f9.2,a)", step, e, re, t, mark(moved[0]), p,
            mark(moved[1]), rsq, cum, adj, mark(moved[2]), adj_re, aic, mark(moved[3]));
    if (console) {
      out.con("(1x,i3,i6,f8.3,f8.3,a,f6.4,a,f5.3,f8.3,f8.3,a,f8.3,f9.2,a)", step, e, re, t, mark(moved[0]), p,
              mark(moved[1]), rsq, cum, adj, mark(moved[2]), adj_re, aic, mark(moved[3]));
    }
  }
  if (criterion) choice.order = tracker[static_cast<std::size_t>(chosen)];
  return choice;
}

bool select_model(const CalibrationContext& in, const ScreenOptions& o, int j, int q, int k, ScreenScratch& s,
                  Sink& out) {
  const int n = in.cal_years;
  // Entry order: decreasing squared correlation with the predictand.
  for (int c = 1; c <= k; ++c) {
    const float r = r_of(s, c, k);
    s.vec[static_cast<std::size_t>(c - 1)] = r * r;
  }
  if (k >= 2) {
    indexx(std::span<const float>(s.vec.data(), static_cast<std::size_t>(k)), s.order);
  } else {
    s.order[0] = 1;
  }
  for (int c = 1; c <= k; ++c) s.vec[static_cast<std::size_t>(c - 1)] = r_of(s, c, k);

  const StepChoice choice =
      step_table(std::span<const int>(s.order.data(), static_cast<std::size_t>(k)),
                 std::span<const float>(s.vec.data(), static_cast<std::size_t>(k)), n, o,
                 in.ny <= kConsoleTablePredictands, out);
  // The order the criterion chose, 0 included; a replayed criterion outside the menu names none
  // and chooses no order.
  const int order = choice.order;
  report_order(o, order, out);
  if (order == 0) {
    out.con("(/1x,'No model was selected using this criterion'/)");
    out.lst("(/t10,'No model was selected using this criterion'/)");
    return false;
  }

  const float rsq = choice.rsq;
  out.con("(1x,'Percent variance explained: ',f6.2,' %')", 100.0f * rsq);
  out.lst("(t10,'Percent variance explained: ',f6.2,' %')", 100.0f * rsq);
  const int df2 = n - order - 1;  // at least 1: the step table chooses no order beyond N - 2
  const float mse = unexplained(rsq) / static_cast<float>(df2);  // 0 for an exact fit: F is infinite
  const float f = (rsq / static_cast<float>(order)) / mse;
  const float p = prob(ProbKind::kF, f, order, df2);
  out.con("(1x,'Full model f-ratio: ',f7.2,3x,'prob: ',f6.5,3x,i3,' and ',i4,' df')", f, p, order, df2);
  out.lst("(t10,'Full model f-ratio: ',f7.2,3x,'prob: ',f6.5,3x,i3,' and ',i4,' df')", f, p, order, df2);

  coefficients(in, q, k, order, mse, s, out);
  if (in.ny <= kBetaFilePredictands) out.write_file(predictand_file_name("lunvoOSX_ind_corrs&betas_", j), betas_file(in, j, q, s));

  // The reconstruction needs the scores of the model's components in every predictor year, and
  // the predictand's calibration mean and standard deviation, which the diagnostics'
  // correlations overwrite.
  complete_scores(in, q, std::span<const int>(s.order.data(), static_cast<std::size_t>(order)), s);
  const float mean_y = s.means[static_cast<std::size_t>(k)];
  const float sd_y = s.sds[static_cast<std::size_t>(k)];
  diagnostics(in, o, k, order, s, out);

  // mean + sd times the sum of the standardised scores weighted by their correlations, summed
  // in entry order for every predictor year.
  float* recon = s.recon.data();
  std::fill_n(recon, in.x_years, 0.0f);
  for (int step = 1; step <= order; ++step) {
    const int e = s.order[static_cast<std::size_t>(step - 1)];
    const float r = s.vec[static_cast<std::size_t>(e - 1)];
    const float* score = s.work.col(e);
    for (int y = 0; y < in.x_years; ++y) recon[y] = recon[y] + score[y] * r;
  }
  for (int y = 0; y < in.x_years; ++y) recon[y] = mean_y + sd_y * recon[y];
  return true;
}

}  // namespace lunvo
