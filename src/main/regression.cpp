/*
 * Packs what the regression engine reads from the run into one context and screens every
 * predictand column with it, leaving the models in the run.
 */
#include "main/regression.h"

#include "stats/screen.h"

namespace lunvo {

CalibrationContext calibration_context(const Run& run, ConstMatView predictands, int predictand_count) {
  CalibrationContext in;
  in.x = run.x.data.cview();
  in.x_years = run.x.years;
  in.x_first = run.x.first_year;
  in.y = predictands;
  in.y_first = run.y.first_year;
  in.cal_years = run.periods.cal_years;
  in.cal_first = run.periods.cal_first;
  // joint_r() views whichever block joint_block() last set, so the correlations must already be
  // filled.
  in.joint_r = run.joint_r();
  in.nx = run.x.vars;
  in.ny = predictand_count;
  in.coords = run.x.coords;
  in.names = run.x.names;
  in.save = run.options.save_intermediate();
  return in;
}

void reconstruct(Io& io, Run& run) {
  const CalibrationContext in = calibration_context(run, run.y.data.cview(), run.y.vars);
  // Set before screen so its workers follow the run's thread count.
  run.screen_workers.threads = run.threads;
  screen(io, run.regression, in, run.screen_scratch, run.models, &run.screen_workers);
}

}  // namespace lunvo
