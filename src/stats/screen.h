#pragma once
// The point-by-point regression engine: for each predictand, screen the predictors by their
// calibration correlation with it, reduce the screened ones to principal components, enter the
// components by decreasing squared correlation, pick the model order by the chosen criterion,
// report the model and write its reconstruction over all predictor years.
//
// The work of one predictand (`screen_predictand`) reads only its const inputs and writes only
// its own scratch, and sends every console line, listing line, pause and file to a Sink; the
// loop (`screen`) asks the options, plays each predictand's report to the run's streams in
// predictand order, numbers the models and places their reconstructions.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/capacity.h"
#include "common/dataset.h"
#include "common/io.h"
#include "common/matrix.h"
#include "common/parallel.h"
#include "common/sink.h"
#include "stats/eigen.h"

namespace lunvo {

// The options of the regression engine. The caller owns them: they keep their values from one
// call of `screen` to the next, though every call asks them again.
struct ScreenOptions {
  float level = 0.0f;      // screening significance level, 0 < level <= 1
  int tails = 0;           // 1 or 2
  char sign = ' ';         // "+" or "-", asked only for one tail
  int cutoff = 0;          // eigenvector cutoff option: 0 first m, 1 Eigenvalue-1,
                           // 2 cumulative percent, 3 PVP, 4 all eigenvectors
  int first_m = 0;         // option 0
  float percent = 0.0f;    // option 2
  char criterion = ' ';    // "1" t-statistic, "2" probability, "3" maximum adjusted RSQ,
                           // "4" minimum AIC
  float t_cutoff = 2.0f;   // reset to 2.0 before every criterion question
  float p_cutoff = 0.05f;  // reset to 0.05 before every criterion question
  char output = ' ';       // regression output length: "L"/"l" long, anything else short

  bool long_output() const { return output == 'L' || output == 'l'; }
};

// What the engine reads and never changes: the prepared data and the calibration work of the
// run.
struct CalibrationContext {
  ConstMatView x;      // predictor matrix: every predictor year in calibration z-scores
  int x_years = 0;     // rows of the predictor matrix
  int x_first = 0;     // calendar year of its row 1
  ConstMatView y;      // predictand matrix: column j is predictand j (or component score j)
  int y_first = 0;     // calendar year of its row 1
  int cal_years = 0;   // N, the years of the calibration period
  int cal_first = 0;   // its first calendar year
  ConstMatView joint_r;  // calibration correlations: rows 1..nx, each predictor against every
                         // predictor and predictand (predictand j as column nx + j)
  int nx = 0;          // predictor count
  int ny = 0;          // predictand count (the models asked for)
  std::span<const Coord> coords;       // longitude and latitude of every predictor
  std::span<const std::string> names;  // series name of every predictor
  bool save = false;   // write the screened-predictors, eigenloads and component-scores files
};

// Work space of one predictand. Everything here may be overwritten by the next predictand; the
// work matrix and the calibration work matrix are the run's, lent to the engine.
struct ScreenScratch {
  ScreenScratch(MatView work_matrix, MatView cal_matrix);

  MatView work;  // predictor years by predictors: screened components, then their scores
  MatView cal;   // calibration years: component scores and the predictand, later the actual,
                 // estimated and residual series
  Matrix screened_r{MAX_PREDICTORS, MAX_PREDICTORS};  // screened correlations, then eigenvectors
  std::vector<float> eigenvalues = std::vector<float>(MAX_PREDICTORS);
  std::vector<float> vec = std::vector<float>(MAX_PREDICTORS);  // work vector
  HtdqlScratch eigen;  // htdql's own room, kept from one predictand to the next
  // Correlations of the retained components and the predictand: never more than N + 1 columns.
  Matrix r{MAX_PREDICTAND_YEARS + 1, MAX_PREDICTAND_YEARS + 1};
  std::vector<float> means = std::vector<float>(MAX_PREDICTAND_YEARS + 1);
  std::vector<float> sds = std::vector<float>(MAX_PREDICTAND_YEARS + 1);
  // Screened predictor statistics: per screened predictor its screening correlation, beta and
  // standard error.
  Matrix stats{MAX_PREDICTORS, 3};
  std::vector<int> screened = std::vector<int>(MAX_PREDICTORS);  // the predictors that passed
  std::vector<int> order = std::vector<int>(MAX_PREDICTORS);     // PC entry order
  std::vector<float> recon = std::vector<float>(MAX_PREDICTOR_YEARS);  // the model's reconstruction
  // True when the work matrix holds the standardised scores of all K components in every
  // predictor year; false when it holds the raw scores of the calibration years only, the
  // model's own components to be completed by complete_scores.
  bool all_years_scored = true;
};

// What one predictand's work leaves for the loop.
struct PredictandOutcome {
  int screened = 0;     // q, the screened predictor count
  bool model = false;   // a model was chosen; its reconstruction is in the scratch
};

// The scratch of the engine's worker threads: worker 0 works in the run's scratch, every other
// worker in one of its own with its own work matrices, made when a run first needs it and kept
// to the end of the run. Only the parts of the matrices a predictand uses are ever touched.
struct ScreenWorkers {
  struct Own {
    Matrix work{MAX_PREDICTOR_YEARS, MAX_PREDICTORS};
    // The calibration work: never more than N + 1 columns of component scores and predictand.
    Matrix cal{MAX_PREDICTAND_YEARS, MAX_PREDICTAND_YEARS + 1};
    ScreenScratch scratch{work.view(), cal.view()};
  };
  Threads threads;  // the run's threads
  std::vector<std::unique_ptr<Own>> own;  // entry w - 1: worker w's scratch
};

// What the later stages read, allocated once per run.
struct ScreenResults {
  Matrix recon{MAX_PREDICTOR_YEARS, MAX_PREDICTANDS};  // column m: model m over all predictor years
  int model_count = 0;
  // Entry m: the predictand of model m; entries above the model count keep the screened count
  // of their predictand.
  std::vector<int> model_predictand = std::vector<int>(MAX_PREDICTANDS);
  std::vector<int> model_label = std::vector<int>(MAX_PREDICTANDS);  // entry m: the predictand of model m
  // Column j (MAX_PREDICTORS entries from (j - 1) * MAX_PREDICTORS): the predictors that passed
  // the screen for predictand j, in increasing order.
  std::vector<int> screened = std::vector<int>(static_cast<std::size_t>(MAX_PREDICTORS) * MAX_PREDICTANDS);

  int screened_predictor(int a, int j) const {
    return screened[static_cast<std::size_t>(j - 1) * MAX_PREDICTORS + static_cast<std::size_t>(a - 1)];
  }
};

// The fewest calibration years a regression can be fitted over.
inline constexpr int kMinRegressionYears = 3;
// The screening lines, component and step tables and pauses reach the console only for runs of
// at most this many predictands.
inline constexpr int kConsoleTablePredictands = 10;
// The correlations-and-betas files are written only for runs of at most this many predictands.
inline constexpr int kBetaFilePredictands = 30;

// The options dialogue (interactive or replayed) and the listing lines of the options.
void ask_screen_options(Io& io, ScreenOptions& options, int predictors);

// Screens the predictors for predictand j, builds its model when one is chosen and reports it
// all to `out`. Reads the context and options only; writes only the scratch.
PredictandOutcome screen_predictand(const CalibrationContext& in, const ScreenOptions& options, int j,
                                    ScreenScratch& s, Sink& out);

// screen: the options dialogue, then one model per predictand. Fills `results`; stops the run
// with "No regression models passed" when no predictand got a model, and at entry when the
// calibration period has fewer than kMinRegressionYears years. The predictands are worked on by
// the workers' threads and reported in predictand order; without workers on one thread, in `s`.
void screen(Io& io, ScreenOptions& options, const CalibrationContext& in, ScreenScratch& s, ScreenResults& results,
            ScreenWorkers* workers = nullptr);

// The parts of one predictand's work, in the order they run (screen_pca.cpp, screen_model.cpp).
// Components of the q screened predictors and their standardised scores: returns K, the
// retained count (0: no model).
int predictor_components(const CalibrationContext& in, const ScreenOptions& options, int j, int q, ScreenScratch& s,
                         Sink& out);
// The standardised scores of components comp[] in every predictor year, where
// predictor_components left only their calibration years (s.all_years_scored false); each
// score the same sum as there. Needs the components' calibration means and standard
// deviations that predictor_components left in s.means and s.sds.
void complete_scores(const CalibrationContext& in, int q, std::span<const int> comp, ScreenScratch& s);
// Model selection, diagnostics and reconstruction over K retained components: true when a model
// was chosen (its reconstruction is then in s.recon).
bool select_model(const CalibrationContext& in, const ScreenOptions& options, int j, int q, int k, ScreenScratch& s,
                  Sink& out);

// One row of the eigenvalue table.
struct EigenRow {
  float rescaled = 0.0f;     // eigenvalue / mean of the first w eigenvalues
  float percent = 0.0f;      // rescaled / w * 100
  float cum_percent = 0.0f;  // running sum of the percents
  float cum_product = 0.0f;  // running product of the rescaled eigenvalues
};

// The rows of the eigenvalue table for the first w of the eigenvalues (largest first).
std::vector<EigenRow> eigenvalue_table(std::span<const float> eigenvalues, int w);

// The components an eigenvector cutoff option retains over the rows of an eigenvalue table; the
// one rule of both component tables, the predictors' of each predictand and the predictands'.
// 0 first m: the smaller of m and the rows. 1 Eigenvalue-1: the rows before the first rescaled
// eigenvalue below 1. 2 cumulative percent: the rows before the first cumulative percent above
// the chosen percent. 3 PVP: the rows before the first cumulative product below 1. 4 all: every
// row. The comparisons are strict. A rule that fires at row 1 gives 0 and is tried again at the
// next row. With exactly two rows Eigenvalue-1 retains both. A percent of 100 or more, or one
// that no row's cumulative percent exceeds, retains every row: a cumulative percent of 100 is
// the whole variance, though 32-bit sums may end a little above or below it. A count of 0 or
// less (a replayed m, a replayed option outside the menu, a rule that never fires) retains
// nothing.
int retention(std::span<const EigenRow> rows, int option, int first_m, float percent);

// K, the components retained by the cutoff option over the table rows, never more than the
// components whose eigenvalue (of a q-by-q correlation matrix) is above zero to working
// precision.
int retained_count(const std::vector<EigenRow>& rows, std::span<const float> eigenvalues, int q,
                   const ScreenOptions& options);

// The share of the predictand's variance that a fit with this R-squared leaves: 1 - R-squared,
// and zero once 32-bit sums bring R-squared to 1 or above (a predictand that is also one of
// the predictors fits exactly). A residual variance is never negative: an exact fit has
// standard errors of 0, an infinite t and F and an AIC of -Inf, never a NaN.
inline float unexplained(float rsq) {
  const float rest = 1.0f - rsq;
  return rest > 0.0f ? rest : 0.0f;
}

// What the step table chose: the model order KS (0: no model) and its cumulative R-squared.
struct StepChoice {
  int order = 0;
  float rsq = 0.0f;
};

// The step table of N calibration years over the components in entry order (order[s - 1] =
// e_s), r[k - 1] being component k's correlation with the predictand: the rows to the listing,
// and to the console when `console`; returns the order the criterion chooses.
StepChoice step_table(std::span<const int> order, std::span<const float> r, int n, const ScreenOptions& options,
                      bool console, Sink& out);

// The name of a per-predictand file: the base, the predictand number without blanks, ".txt".
std::string predictand_file_name(std::string_view base, int j);

}  // namespace lunvo
