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

// Whether the processor has sixteen-float lanes (AVX-512), asked at run time so that one build
// runs on every x86-64 machine. The wide loops do each lane's scalar operation, as the narrow
// ones do, so the choice never changes a bit.
inline bool has_wide_lanes() { return __builtin_cpu_supports("avx512f"); }

}  // namespace lunvo
