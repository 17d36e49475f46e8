#pragma once
// The state of one run: the run options and every array the run owns, allocated once.
#include <string>

#include "common/capacity.h"
#include "common/dialogue.h"
#include "common/matrix.h"
#include "common/dataset.h"
#include "input/readers.h"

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

struct Run {
  RunOptions options;
  DataSet x{MAX_PREDICTOR_YEARS, MAX_PREDICTORS};    // predictors
  DataSet y{MAX_PREDICTAND_YEARS, MAX_PREDICTANDS};  // predictands
  Matrix work{MAX_PREDICTOR_YEARS, MAX_PREDICTORS};  // scratch lent to the stages
  Matrix raw_y{MAX_PREDICTAND_YEARS, MAX_PREDICTANDS};  // the predictands as read
  InputState input;
};

}  // namespace lunvo
