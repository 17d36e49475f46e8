#pragma once
// Small tree-ring files made by hand for whole-run tests.
#include <cstdint>
#include <string>
#include <vector>

namespace lunvo::testing {

inline std::string right_justified(int v, int w) {
  std::string s = std::to_string(v);
  return s.size() >= static_cast<std::size_t>(w) ? s : std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// A tree-ring index series in the decade layout "(A6,I4,10(I4,I3))": values are thousandths,
// the end value 9990 follows the last one.
inline std::string index_series(const std::string& id, int first_year, std::vector<int> values) {
  values.push_back(9990);
  std::string text;
  int year = first_year;
  std::size_t k = 0;
  bool first = true;
  while (k < values.size()) {
    const int r = first ? 10 - ((year % 10) + 10) % 10 : 10;
    std::string rec = id + right_justified(year, 4);
    for (int f = 1; f <= 10; ++f) {
      const bool taken = f > 10 - r && k < values.size();
      rec += right_justified(taken ? values[k] : 9990, 4) + right_justified(taken ? 1 : 0, 3);
      if (taken) ++k;
    }
    text += rec + "\n";
    year += r;
    first = false;
  }
  return text;
}

// Reproducible index values around 1000 with some persistence, from a seed.
inline std::vector<int> index_values(std::uint32_t seed, int n) {
  std::vector<int> v;
  std::uint32_t s = seed * 2654435761u + 12345u;
  float prev = 0.0f;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    const float noise = static_cast<float>((s >> 8) % 2001) - 1000.0f;  // -1000 .. 1000
    prev = 0.5f * prev + 0.3f * noise;
    v.push_back(1000 + static_cast<int>(prev));
  }
  return v;
}

}  // namespace lunvo::testing
