#pragma once
#include "common/io.h"
#include "main/run.h"

namespace lunvo {

// The regression stage: one point-by-point model per predictand (the regression engine with
// the run's calibration work), leaving the reconstructions, the model count and the model and
// screened predictor lists in the run.
void reconstruct(Io& io, Run& run);

// What the regression engine reads of the run: the prepared predictors (in calibration
// z-scores), the given predictand columns and the calibration work.
CalibrationContext calibration_context(const Run& run, ConstMatView predictands, int predictand_count);

}  // namespace lunvo
