#pragma once
// Persistence restoration: gives a white series back the persistence of an AR model.
//
// The model runs forwards as a recursive filter over the series, y(t) = w(t) + phi(1)*y(t-1)
// + ... + phi(p)*y(t-p), with backcasts (`bckcst`) standing in for the values before the first
// one. Before the filter a mean is removed from the series; after it the result is put on a
// level. All arithmetic is in 32-bit reals.
//
// Deliberate guard: the index range of `adred` is clipped to positions 1..n of the series; when
// nothing of it is left, the mean of all n values is removed instead. Nothing outside the series
// is read.
#include <span>

#include "stats/armodl.h"

namespace lunvo {

// Reddens the white series x in place: removes its mean over positions first..last (clipped
// to 1..n), filters it with the model and adds `level` (the fit mean of the model) back.
// Stops the run when n plus the order exceed the room of the buffer.
void adred(Io& io, std::span<float> x, BackcastBuffer buffer, ArModel model, float level,
           int first, int last);

// The same around the series' own mean: the mean of all n values is removed and added back.
void commie(Io& io, std::span<float> x, BackcastBuffer buffer, ArModel model);

}  // namespace lunvo
