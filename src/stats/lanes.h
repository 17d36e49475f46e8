#pragma once
// Four 32-bit reals operated on together. Each lane gets exactly the scalar operation
// (IEEE single precision, no fused multiply-add under -ffp-contract=off), so a loop over
// lanes gives the bits of the scalar loop; it only spares the optimiser from guessing.
#include <cstring>

namespace lunvo {

using Lanes = float __attribute__((vector_size(16)));
inline constexpr int kLanes = 4;

inline Lanes load_lanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_lanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

}  // namespace lunvo
