#include "stats/adred.h"

#include <algorithm>
#include <cassert>

namespace lunvo {

namespace {

// Element i (1-based) of a vector.
inline float& el(std::span<float> v, int i) { return v[static_cast<std::size_t>(i - 1)]; }

// Mean of positions first..last (1-based, inside the vector), summed in order.
float range_mean(std::span<const float> v, int first, int last) {
  float sum = 0.0f;
  for (int i = first; i <= last; ++i) sum += v[static_cast<std::size_t>(i - 1)];
  return sum / static_cast<float>(last - first + 1);
}

// Removes `removed` from the series, runs the model forwards over it from backcasts and puts
// the result on `level`.
void redden(Io& io, std::span<float> x, BackcastBuffer buffer, ArModel model, float removed,
            float level) {
  const int n = static_cast<int>(x.size());
  const int p = model.order;
  assert(buffer.v.size() >= x.size());
  for (int i = 1; i <= n; ++i) el(buffer.v, i) = el(x, i) - removed;
  bckcst(io, buffer, n, model, p);
  for (int t = p + 1; t <= p + n; ++t) {
    float sum = 0.0f;
    for (int h = 1; h <= p; ++h) sum += model.phi[static_cast<std::size_t>(h - 1)] * el(buffer.v, t - h);
    el(buffer.v, t) = el(buffer.v, t) + sum;
    el(x, t - p) = el(buffer.v, t) + level;
  }
}

}  // namespace

void adred(Io& io, std::span<float> x, BackcastBuffer buffer, ArModel model, float level,
           int first, int last) {
  const int n = static_cast<int>(x.size());
  if (n < 1) return;
  const int lo = std::max(first, 1);
  const int hi = std::min(last, n);
  const float removed = lo <= hi ? range_mean(x, lo, hi) : range_mean(x, 1, n);
  redden(io, x, buffer, model, removed, level);
}

void commie(Io& io, std::span<float> x, BackcastBuffer buffer, ArModel model) {
  const int n = static_cast<int>(x.size());
  if (n < 1) return;
  const float mean = range_mean(x, 1, n);
  redden(io, x, buffer, model, mean, mean);
}

}  // namespace lunvo
