#pragma once
// A small portable generator (splitmix64) for test and benchmark data: the same numbers on every machine and
// with every library, so that recorded results do not move.
#include <cstdint>

namespace lunvo::testing {

struct SplitMix {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

}  // namespace lunvo::testing
