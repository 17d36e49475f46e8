#pragma once
#include "common/io.h"
#include "main/run.h"

namespace lunvo {

// Prewhitening (with its estimation period), lags and leads, and the standardisation of every
// predictor over its whole period.
void prepare_predictors(Io& io, Run& run);

// Prewhitening and lags of the predictands, then the prepared predictand copy.
void prepare_predictands(Io& io, Run& run);

// Southern-hemisphere tree rings move the predictor years one year forward (set 1, they are the
// predictors) or back (set 2, they are the predictands); the values keep their rows.
void southern_shift(Run& run);

}  // namespace lunvo
