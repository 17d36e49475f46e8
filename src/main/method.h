#pragma once
// The method stage: the method menu, then the regression engine on the predictands themselves
// (point-by-point regression) or on their leading principal components (orthogonal spatial
// regression), whose modelled scores are turned back into predictand reconstructions.
#include "common/io.h"
#include "main/run.h"
#include "stats/screen.h"

namespace lunvo {

// The method menu and the whole stage. Afterwards, in orthogonal spatial regression: the
// predictand matrix holds the component scores in its first columns (calibration z-scores of
// the predictands after them), the predictand count is the number of predictands again, the
// model count is still the number of score models, and Run::back holds the backtransformed
// predictand reconstructions.
void choose_method(Io& io, Run& run);

// Turns the modelled component scores (the reconstruction matrix, model m modelling component
// model_predictand(m)) back into predictand reconstructions over all predictor years:
// Run::back(i, j) = sd(j) * sum over the models of eigenvector (j, component) * score (i, m)
// + mean(j), for j = 1 .. the saved predictand count.
void back_transform(Run& run);

}  // namespace lunvo
