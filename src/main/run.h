#pragma once
// The state of one run: the run options and every array the run owns, allocated once.
#include <algorithm>
#include <string>
#include <vector>

#include "common/capacity.h"
#include "common/dialogue.h"
#include "common/matrix.h"
#include "common/parallel.h"
#include "common/dataset.h"
#include "input/readers.h"
#include "main/tables.h"
#include "main/verification.h"
#include "stats/screen.h"

namespace lunvo {

// Answers of the start of a run, kept for the whole run.
struct RunOptions {
  char save = 'n';      // save-intermediate flag: "Y"/"y" saves the intermediate files
  char south = 'n';     // "Y"/"y" when there are southern-hemisphere tree rings
  int south_set = 0;    // 1: they are the predictors, 2: the predictands, 0: none
  std::string title = std::string(TITLE_LENGTH, ' ');

  bool save_intermediate() const { return is_yes(save); }
};

// The two data sets play these roles; their texts and file names differ by role.
enum class Role { kPredictor, kPredictand };

// How a data set was prepared: prewhitening with its estimation period and AR models, and
// the lag masks.
struct Preparation {
  explicit Preparation(int col_capacity)
      : ar_table(AR_TABLE_ROWS, col_capacity),
        masks(static_cast<std::size_t>(col_capacity), std::string(LAG_MASK_LENGTH, ' ')) {}

  bool prewhitened() const { return is_yes(prewhiten); }

  char prewhiten = 'N';  // "Y"/"y": prewhitened; any other answer as typed
  int ar_first = 0;      // AR estimation period
  int ar_last = 0;
  int ar_length = 0;
  Matrix ar_table;       // coefficients 1..10, order, fit mean per variable
  char lag = 'n';        // "Y"/"y": lagged and led variables were made
  std::vector<std::string> masks;  // 11 positions per input variable
  int series = 0;        // the input variables the masks were given for (before the lags)
};

// The common period of both data sets and the calibration period inside it.
struct Periods {
  int common_first = 0;
  int common_last = 0;
  int common_years = 0;
  int cal_first = 0;
  int cal_last = 0;
  int cal_years = 0;
  int x_offset = 0;  // row k of the calibration work matrix is row offset + k of the data matrix
  int y_offset = 0;
};

// The predictand eigenvector cutoff of orthogonal spatial regression. It is its own option,
// apart from the regression engine's cutoff for the predictor components.
struct EigenCutoff {
  int option = 0;        // 0 first m, 1 Eigenvalue-1, 2 cumulative percent, 3 PVP, 4 all
  int first_m = 0;       // option 0
  float percent = 0.0f;  // option 2
};

// Orthogonal spatial regression: the principal components of the predictands that stand in for
// them in the regression engine, and what turns the modelled scores back into predictands. The
// eigenvectors themselves are in Run::y_eigen.
struct PredictandComponents {
  EigenCutoff cutoff;
  // Eigenvalues of the predictand correlations, largest first; the first `count` are rescaled
  // by their mean. `unscaled` keeps them as the decomposition gave them.
  std::vector<float> eigenvalues = std::vector<float>(MAX_PREDICTANDS);
  std::vector<float> unscaled = std::vector<float>(MAX_PREDICTANDS);
  int count = 0;        // components: the smaller of the calibration years and the predictands
  int retained = 0;     // retained eigenvectors: the series the regression engine models
  int predictands = 0;  // the predictand count while the data set's count is `retained`
  // Calibration mean and standard deviation of every predictand, kept for the
  // back-transformation (the regression engine may reuse the run's calibration statistics).
  std::vector<float> means = std::vector<float>(MAX_PREDICTANDS);
  std::vector<float> sds = std::vector<float>(MAX_PREDICTANDS);
  // The decomposition's work vector, later one year of standardised predictands.
  std::vector<float> vec = std::vector<float>(MAX_PREDICTANDS);
  // The component scores of one year, gathered before they overwrite the predictand columns
  // they are computed from.
  std::vector<float> year_scores = std::vector<float>(MAX_PREDICTAND_YEARS);
  // What the correlations of the predictors and component scores compute on the way; nothing
  // reads it.
  std::vector<float> cross_means = std::vector<float>(MAX_JOINT_VARIABLES);
  std::vector<float> cross_sds = std::vector<float>(MAX_JOINT_VARIABLES);
};

struct Run {
  // The threads the stages may work on (one for a small run unless forced), settled when the
  // run starts. Every count gives the same output.
  Threads threads;
  RunOptions options;
  DataSet x{MAX_PREDICTOR_YEARS, MAX_PREDICTORS};    // predictors
  DataSet y{MAX_PREDICTAND_YEARS, MAX_PREDICTANDS};  // predictands
  Matrix work{MAX_PREDICTOR_YEARS, MAX_PREDICTORS};  // scratch lent to the stages
  Matrix raw_y{MAX_PREDICTAND_YEARS, MAX_PREDICTANDS};   // the predictands as read
  Matrix prep_y{MAX_PREDICTAND_YEARS, MAX_PREDICTANDS};  // the predictands as prepared
  InputState input;
  Preparation px{MAX_PREDICTORS};
  Preparation py{MAX_PREDICTANDS};

  // What the standardisation of the predictors computes on the way; nothing reads it.
  std::vector<float> std_means = std::vector<float>(MAX_PREDICTORS);
  std::vector<float> std_sds = std::vector<float>(MAX_PREDICTORS);

  Periods periods;
  Matrix cal{MAX_PREDICTAND_YEARS, MAX_JOINT_VARIABLES};  // calibration work matrix
  int joint = 0;                                          // its columns: predictors, then predictands
  std::vector<float> cal_means = std::vector<float>(MAX_JOINT_VARIABLES);
  std::vector<float> cal_sds = std::vector<float>(MAX_JOINT_VARIABLES);
  // Joint correlations: the periods stage fills the predictor rows (each predictor against
  // every variable); orthogonal spatial regression fills the whole square of the predictors
  // and the component scores. They are kept as a block no taller than its rows, so that a run
  // touches no more pages of the storage than it fills; joint_r() is the block in use.
  Matrix joint_storage{MAX_JOINT_VARIABLES, MAX_JOINT_VARIABLES};
  int joint_ld = MAX_JOINT_VARIABLES;
  ConstMatView joint_r() const { return {joint_storage.cview().data, joint_ld, MAX_JOINT_VARIABLES}; }
  // The storage as a block of `rows` rows, from now on the one in use.
  MatView joint_block(int rows) {
    joint_ld = std::clamp(rows, 1, MAX_JOINT_VARIABLES);
    return {joint_storage.view().data, joint_ld, MAX_JOINT_VARIABLES};
  }
  // Orthogonal spatial regression only: the predictand correlations, then their eigenvectors.
  Matrix y_eigen{MAX_PREDICTANDS, MAX_PREDICTANDS};

  // The regression engine: its options keep their values from one call to the next; its
  // scratch borrows the work matrix and the calibration work matrix; its results (the
  // reconstructions, the model count and lists, the screened predictor lists) are what the
  // later stages read.
  ScreenOptions regression;
  ScreenScratch screen_scratch{work.view(), cal.view()};
  ScreenWorkers screen_workers;
  ScreenResults models;

  // The regression method: "2" is orthogonal spatial regression, any other answer point by
  // point. Orthogonal spatial regression leaves the backtransformed predictand reconstructions
  // here (column j: predictand j over all predictor years); the verification and result stages
  // read them.
  char method = '1';
  Matrix back{MAX_PREDICTOR_YEARS, MAX_PREDICTANDS};
  bool spatial() const { return method == '2'; }
  PredictandComponents components;

  // Verification: the output length and the work block, and the tables the verification fills
  // and the result stage reads.
  VerificationState verification;
  StatTables tables;

  // The AR models of the final prewhitening of the reconstructions (one column per model);
  // nothing reads them.
  Matrix recon_ar{AR_TABLE_ROWS, MAX_PREDICTANDS};

  DataSet& data(Role role) { return role == Role::kPredictor ? x : y; }
  Preparation& prep(Role role) { return role == Role::kPredictor ? px : py; }
};

}  // namespace lunvo
