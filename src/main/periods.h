#pragma once
#include "common/io.h"
#include "main/run.h"

namespace lunvo {

// The common period of both data sets, the calibration period inside it, the calibration work
// matrix with its means, standard deviations and joint correlation matrix, the predictors in
// calibration z-scores and the predictand block of the correlations.
void settle_periods(Io& io, Run& run);

}  // namespace lunvo
