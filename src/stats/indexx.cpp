/*
 * Sorts positions 1..n into decreasing order of their values by heapsort through 1-based
 * accessors: the heap is built by sifting from l down to 1, then each turn moves the root to ir
 * and shrinks it.
 */
#include "stats/indexx.h"

#include <stdexcept>

namespace lunvo {

void indexx(std::span<const float> values, std::span<int> index) {
  const int n = static_cast<int>(values.size());
  if (index.size() < values.size()) throw std::logic_error("indexx: index shorter than the values");
  if (n == 0) return;
  // 1-based access, as the routine is written.
  const auto val = [&](int k) { return values[static_cast<std::size_t>(k - 1)]; };
  const auto idx = [&](int k) -> int& { return index[static_cast<std::size_t>(k - 1)]; };
  for (int j = 1; j <= n; ++j) idx(j) = j;
  if (n == 1) return;

  // One above the last parent, so the first turn's decrement makes it n/2.
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    int held = 0;
    if (l > 1) {
      l = l - 1;
      held = idx(l);
    } else {
      held = idx(ir);
      idx(ir) = idx(1);
      ir = ir - 1;
      if (ir == 1) {
        idx(1) = held;
        return;
      }
    }
    const float q = val(held);
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && val(idx(j)) > val(idx(j + 1))) j = j + 1;
      // The held element sinks past the smaller child while strictly greater, so the root is the
      // heap's smallest value and lands at the end.
      if (q > val(idx(j))) {
        idx(i) = idx(j);
        i = j;
        j = j + j;
      } else {
        j = ir + 1;
      }
    }
    idx(i) = held;
  }
}

}  // namespace lunvo
