// The method menu, and orthogonal spatial regression before and after the regression engine:
// the principal components of the predictand correlations, the component scores that take the
// place of the predictands, and the back-transformation of the modelled scores.
#include "main/method.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "common/dialogue.h"
#include "common/files.h"
#include "common/run_end.h"
#include "main/regression.h"
#include "stats/cross.h"
#include "stats/eigen.h"

namespace lunvo {
namespace {

constexpr char kPointByPoint = '1';
constexpr char kSpatial = '2';

// The cutoff, its first m and its percentage are read into the 4-character year buffer.
constexpr int kCutoffWidth = 4;

constexpr int kFirstM = 0;
constexpr int kEigenvalueOne = 1;
constexpr int kCumulativePercent = 2;
constexpr int kPvp = 3;
constexpr int kAll = 4;

const Step<char> kMethod{
    .prompt = {"(/1x,'You may reconstruct a field of predictands one by'/ 1x,'one or jointly using predictand "
               "eigenvectors. The'/ 1x,'former is the point-by-point method championed by'/ 1x,'T.M. Varn. The "
               "latter is the orthogonal spatial'/ 1x,'regression method of J.L. Oslund. Take your choice:'/ "
               "t5,'Point-by-Point Regression      (1)'/ t5,'Orthogonal Spatial Regression  (2)',t45,'==> ',$)",
               1, kStop},
    .conversion = "(i1)",
    .accept = [](char& c) { return c == kPointByPoint || c == kSpatial; },
    .log = {},
    .replay = "(t38,a)",
    .replayed = {},
};

const Step<int> kCutoff{
    .prompt = {"(/1x,'Enter predictand eigenvalue cutoff criterion:'/"
               "t5,'First m eigenvectors        (0)'/"
               "t5,'Eigenvalue-1                (1)'/"
               "t5,'Cumulative percent          (2)'/"
               "t5,'Ivor Tavel PVP              (3)'/"
               "t5,'All m eigenvectors          (4)',t45,'==> ',$)",
               kCutoffWidth, kStop},
    .conversion = "(i1)",
    .accept = [](int& v) { return v >= kFirstM && v <= kAll; },
    .log = "(1x,'Eigenvalue cutoff option:',t38,i1)",
    .replay = "(t38,i1)",
    .replayed = {},
};

const Step<float> kPercent{
    .prompt = {"(/1x,'Enter the cumulative percent (e.g. 80, 90)',t45,'==> ',$)", kCutoffWidth, kStop},
    .conversion = "(f4.0)",
    .accept = [](float& v) { return v >= 0.0f && v <= 100.0f; },
    .log = "(1x,'Cumulative percent:',t35,f4.0)",
    .replay = "(t35,f4.0)",
    .replayed = {},
};

// The method menu with its log line and listing line.
void ask_method(Io& io, Run& run) {
  ask(io, kMethod, run.method);
  if (run.method == kSpatial) {
    io.log_write(fmt("(1x,'Orthogonal Spatial Regression:',t38,a)", one_char(run.method)));
    io.lst("(/t10,'Orthogonal Spatial Regression option chosen')");
  } else if (run.method == kPointByPoint) {
    io.log_write(fmt("(1x,'Point-by-Point Regression:',t38,a)", one_char(run.method)));
    io.lst("(/t10,'Point-by-Point Regression option chosen')");
  }
}

// The eigenvector cutoff with its first m or percentage, and the criterion line of the listing.
void ask_cutoff(Io& io, EigenCutoff& c, int predictands) {
  const Step<int> first_m{
      .prompt = {"(/1x,'How many eigenvectors (I4)',t45,'==> ',$)", kCutoffWidth, kStop},
      .conversion = "(i4)",
      .accept = [predictands](int& m) { return m >= 1 && m <= predictands; },
      .log = "(1x,'First m eigenvectors selected:',t35,i4)",
      .replay = "(t35,i4)",
      .replayed = {},
  };
  ask(io, kCutoff, c.option);
  if (c.option == kFirstM) ask(io, first_m, c.first_m);
  if (c.option == kCumulativePercent) ask(io, kPercent, c.percent);

  switch (c.option) {
    case kFirstM: io.lst("(t10,'Eigenvector selection criterion: First ',i3,' Eigenvectors')", c.first_m); break;
    case kEigenvalueOne: io.lst("(t10,'Eigenvector selection criterion: Eigenvalue-1')"); break;
    case kCumulativePercent:
      io.lst("(t10,'Eigenvector selection criterion: Cumulative Percent -- ',f4.0)", c.percent);
      break;
    case kPvp: io.lst("(t10,'Eigenvector selection criterion: Ivor Tavel PVP')"); break;
    case kAll: io.lst("(t10,'Eigenvector selection criterion: All M Eigenvectors')"); break;
    default: break;  // a replayed option outside the menu names no criterion and retains nothing
  }
}

// A predictand without variance over the calibration period has no correlations, so the
// predictand correlations have no eigenvectors: stop, naming it, before the decomposition.
void require_variance(Io& io, const Run& run) {
  for (int j = 1; j <= run.y.vars; ++j) {
    const float sd = run.cal_sds[static_cast<std::size_t>(run.x.vars + j - 1)];
    if (sd > 0.0f && std::isfinite(sd)) continue;
    const std::string name = trim_name(run.y.names[static_cast<std::size_t>(j - 1)]);
    io.lst("(/t10,'*** No predictand eigenvectors: predictand ',i4,' (',a,') has no variance over the "
           "calibration period')",
           j, name);
    std::string message = fmt("(1x,'*** No predictand eigenvectors: predictand ',i4,' (',a,') has no variance "
                              "over the calibration period')",
                              j, name);
    message.pop_back();  // end_run ends the line
    end_run(kStatusFailed, message);
  }
}

std::vector<int> numbers_to(int n) {
  std::vector<int> v(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(v.begin(), v.end(), 1);
  return v;
}

// The component table of the first `count` eigenvalues, on the console and the listing; the
// eigenvalues are rescaled in place and the retained count is set.
void component_table(Io& io, PredictandComponents& c, int predictands, int cal_years) {
  io.con("(/t15,'Principal Component Analysis Of Predictands'//"
         "1x,'Component   Orig Lamda   Res Lamda   % Variance   Cumulative %   Cum Product')");
  io.lst("(//t23,'Principal Component Analysis Of Predictands'//"
         "t10,'Component   Orig Lamda   Res Lamda   % Variance   Cumulative %   Cum Product'/)");
  std::copy_n(c.eigenvalues.begin(), predictands, c.unscaled.begin());
  c.count = std::min(cal_years, predictands);
  const std::vector<EigenRow> rows =
      eigenvalue_table(std::span<const float>(c.eigenvalues.data(), static_cast<std::size_t>(predictands)), c.count);
  for (int i = 1; i <= c.count; ++i) {
    const EigenRow& row = rows[static_cast<std::size_t>(i - 1)];
    const float orig = c.unscaled[static_cast<std::size_t>(i - 1)];
    c.eigenvalues[static_cast<std::size_t>(i - 1)] = row.rescaled;
    io.con("(1x,i6,f14.3,f12.3,f14.3,f14.3,f15.3)", i, orig, row.rescaled, row.percent, row.cum_percent,
           row.cum_product);
    io.lst("(t10,i6,f14.3,f12.3,f14.3,f14.3,f15.3)", i, orig, row.rescaled, row.percent, row.cum_percent,
           row.cum_product);
  }
  c.retained = retention(rows, c.cutoff.option, c.cutoff.first_m, c.cutoff.percent);
}

std::string loadings_file(const Run& run) {
  const PredictandComponents& c = run.components;
  std::string text = fmt("(1x,'retained eigenvector loadings of predictands')");
  text += fmt("(' var    lon    lat',10000i8)", numbers_to(c.retained));
  std::vector<float> row(static_cast<std::size_t>(c.retained));
  for (int j = 1; j <= run.y.vars; ++j) {
    for (int k = 1; k <= c.retained; ++k) row[static_cast<std::size_t>(k - 1)] = run.y_eigen(j, k);
    const Coord& where = run.y.coords[static_cast<std::size_t>(j - 1)];
    text += fmt("(i4,f8.2,f7.2,10000f8.3)", j, where.lon, where.lat, row);
  }
  return text;
}

std::string scores_file(const Run& run) {
  const int k = run.components.retained;
  std::string text = fmt("(1x,'retained principal component scores of predictands')");
  text += fmt("(' year',10000i8)", numbers_to(k));
  std::vector<float> row(static_cast<std::size_t>(k));
  for (int i = 1; i <= run.y.years; ++i) {
    for (int c = 1; c <= k; ++c) row[static_cast<std::size_t>(c - 1)] = run.y.data(i, c);
    text += fmt("(1x,i4,10000f8.3)", run.y.first_year + i - 1, row);
  }
  return text;
}

std::string eigenvector_recons_file(const Run& run) {
  const int models = run.models.model_count;
  std::string text = run.py.prewhitened()
                         ? fmt("(1x,'The WHITE eigenvector reconstructions based on AR prewhitening:')")
                         : fmt("(1x,'The NON-PREWHITENED eigenvector reconstructions (no AR prewhitening used):')");
  text += fmt("(' year',10000i9)", std::span<const int>(run.models.model_predictand.data(),
                                                        static_cast<std::size_t>(models)));
  std::vector<float> row(static_cast<std::size_t>(models));
  for (int i = 1; i <= run.x.years; ++i) {
    for (int m = 1; m <= models; ++m) row[static_cast<std::size_t>(m - 1)] = run.models.recon(i, m);
    text += fmt("(i5,10000f9.3)", run.x.first_year + i - 1, row);
  }
  return text;
}

// The calibration correlations of the predictands into the eigenvector matrix, for its
// decomposition: the predictand block of the joint correlations, each element with its bits,
// from the predictand years of the calibration period.
void predictand_correlations(Run& run) {
  PredictandComponents& c = run.components;
  const MatView years{run.y.data.col(1) + run.periods.y_offset, run.y.data.ld(), run.y.vars};
  cross_rows(years, run.periods.cal_years, run.y.vars, run.y.vars,
             CrossResults{c.cross_means, c.cross_sds, run.y_eigen.view()}, kCrossKeep, run.threads);
}

// Every predictand in calibration z-scores, its calibration mean and standard deviation kept.
void standardise_predictands(Run& run) {
  PredictandComponents& c = run.components;
  for (int j = 1; j <= run.y.vars; ++j) {
    const float mean = run.cal_means[static_cast<std::size_t>(run.x.vars + j - 1)];
    const float sd = run.cal_sds[static_cast<std::size_t>(run.x.vars + j - 1)];
    c.means[static_cast<std::size_t>(j - 1)] = mean;
    c.sds[static_cast<std::size_t>(j - 1)] = sd;
    float* y = run.y.data.col(j);
    for (int i = 0; i < run.y.years; ++i) y[i] = (y[i] - mean) / sd;
  }
}

// The retained components' scores of every predictand year in the first predictand columns.
// A year's standardised predictands are gathered first, so that each score is a sum over the
// predictands in their order down two contiguous vectors.
void component_scores(Run& run) {
  PredictandComponents& c = run.components;
  const int ny = run.y.vars;
  const ConstMatView eigen = run.y_eigen.cview();
  float* const z = c.vec.data();
  for (int i = 1; i <= run.y.years; ++i) {
    for (int m = 1; m <= ny; ++m) z[m - 1] = run.y.data(i, m);
    for (int k = 1; k <= c.retained; ++k) {
      const float* e = eigen.col(k);
      float s = 0.0f;
      for (int m = 0; m < ny; ++m) s = s + e[m] * z[m];
      c.year_scores[static_cast<std::size_t>(k - 1)] = s;
    }
    for (int k = 1; k <= c.retained; ++k) run.y.data(i, k) = c.year_scores[static_cast<std::size_t>(k - 1)];
  }
}

// The calibration work matrix of the predictors and the component scores, and their
// correlations.
void correlate_scores(Io& io, Run& run) {
  const Periods& p = run.periods;
  const int nx = run.x.vars;
  const int k = run.components.retained;
  for (int j = 1; j <= nx; ++j) std::copy_n(run.x.data.col(j) + p.x_offset, p.cal_years, run.cal.col(j));
  for (int j = 1; j <= k; ++j) std::copy_n(run.y.data.col(j) + p.y_offset, p.cal_years, run.cal.col(nx + j));
  run.joint = nx + k;
  cross(run.cal.view(), p.cal_years, run.joint,
        CrossResults{run.components.cross_means, run.components.cross_sds, run.joint_block(run.joint)}, kCrossKeep,
        kCrossPrintNothing, io.listing);
}

// Orthogonal spatial regression before the regression engine: the predictand components take
// the place of the predictands.
void predictand_components(Io& io, Run& run) {
  PredictandComponents& c = run.components;
  require_variance(io, run);
  ask_cutoff(io, c.cutoff, run.y.vars);
  htdql(run.y.vars, c.eigenvalues, c.vec, run.y_eigen.view(), io.listing, run.threads);
  const int ny = run.y.vars;  // 0 when the decomposition failed
  component_table(io, c, ny, run.periods.cal_years);
  gmas(run.y_eigen.view(), ny, c.retained);
  io.con("(/1x,'Predictand eigenvectors have been retained: ',i3)", c.retained);
  if (run.options.save_intermediate()) io.write_file("lunvoOSX_dep_eigenloadings.txt", loadings_file(run));

  standardise_predictands(run);
  component_scores(run);
  if (run.options.save_intermediate()) io.write_file("lunvoOSX_dep_pcscores.txt", scores_file(run));
  c.predictands = ny;
  run.y.vars = c.retained;
  correlate_scores(io, run);
}

}  // namespace

void back_transform(Run& run) {
  const PredictandComponents& c = run.components;
  const ScreenResults& models = run.models;
  const ConstMatView eigen = run.y_eigen.cview();
  const int years = run.x.years;
  // Column by column down the years: each value is still the sum over the models in their order.
  for (int j = 1; j <= c.predictands; ++j) {
    float* out = run.back.col(j);
    std::fill_n(out, years, 0.0f);
    for (int m = 1; m <= models.model_count; ++m) {
      const float e = eigen(j, models.model_predictand[static_cast<std::size_t>(m - 1)]);
      const float* score = models.recon.cview().col(m);
      for (int i = 0; i < years; ++i) out[i] = out[i] + e * score[i];
    }
    const float sd = c.sds[static_cast<std::size_t>(j - 1)];
    const float mean = c.means[static_cast<std::size_t>(j - 1)];
    for (int i = 0; i < years; ++i) out[i] = sd * out[i] + mean;
  }
}

void choose_method(Io& io, Run& run) {
  ask_method(io, run);
  if (!run.spatial()) {
    reconstruct(io, run);
    return;
  }
  predictand_correlations(run);
  predictand_components(io, run);
  reconstruct(io, run);
  io.write_file(run.py.prewhitened() ? "lunvoOSX_wht_dep_eigrecs.txt" : "lunvoOSX_npw_dep_eigrecs.txt",
                eigenvector_recons_file(run));
  run.y.vars = run.components.predictands;
  back_transform(run);
}

}  // namespace lunvo
