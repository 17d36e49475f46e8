#pragma once
// In-process runs of the stages of a whole run, in a scripted Io's folder: the data sets read
// from the files named in the answers, then the stage under test.
#include <optional>
#include <string>
#include <utility>

#include "common/run_end.h"
#include "main/dataset_stage.h"
#include "main/periods.h"
#include "main/prepare.h"
#include "main/run.h"
#include "support/sandbox.h"
#include "support/scripted_io.h"

namespace lunvo::testing {

// The answers that read "x.crn" and "y.crn" as tree-ring indices as they stand, neither
// prewhitened nor lagged, and then give the calibration years.
inline std::string answers_to_calibration(int cal_first, int cal_last) {
  return "x.crn\n2\n\n\nn\nn\ny.crn\n2\n\n\nn\nn\n" + std::to_string(cal_first) + "\n" + std::to_string(cal_last) +
         "\n";
}

// Runs, in the folder of `d`, the stages that come before the method menu (both data sets read
// and prepared, the common and calibration periods) and then `stage`; returns the stop that
// ended them, if any.
template <class F>
std::optional<RunEnd> run_stages(ScriptedIo& d, Run& run, F&& stage) {
  InFolder here(d.dir().dir());
  return stop_of([&] {
    read_dataset(d.io, run, Role::kPredictor);
    prepare_predictors(d.io, run);
    read_dataset(d.io, run, Role::kPredictand);
    prepare_predictands(d.io, run);
    settle_periods(d.io, run);
    std::forward<F>(stage)();
  });
}

}  // namespace lunvo::testing
