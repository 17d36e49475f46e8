#pragma once
// Float assertions that say how far apart two 32-bit reals are: each mismatch prints both
// values in decimal and hexfloat and their distance in units in the last place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace lunvo::test {

// Distance between two floats in representable steps; equal values (also +0 and -0) are 0
// apart, a NaN is infinitely far from everything.
inline std::int64_t ulp_distance(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<std::int64_t>::max();
  if (a == b) return 0;
  auto ordered = [](float f) {
    std::int32_t i;
    std::memcpy(&i, &f, sizeof i);
    // Map the sign-magnitude bit pattern onto a monotone integer line.
    return i < 0 ? static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()) - i
                 : static_cast<std::int64_t>(i);
  };
  const std::int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

inline std::string describe_float(float f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g (%a)", static_cast<double>(f), static_cast<double>(f));
  return buf;
}

inline ::testing::AssertionResult float_mismatch(const char* actual_expr, const char* expected_expr,
                                                 float actual, float expected, const std::string& limit) {
  const std::int64_t ulps = ulp_distance(actual, expected);
  return ::testing::AssertionFailure()
         << actual_expr << " = " << describe_float(actual) << "\n  expected " << expected_expr << " = "
         << describe_float(expected) << "\n  distance "
         << (ulps == std::numeric_limits<std::int64_t>::max() ? std::string("NaN") : std::to_string(ulps))
         << " ULP, |difference| " << std::abs(static_cast<double>(actual) - static_cast<double>(expected))
         << "; allowed " << limit;
}

// Passes when the two floats are at most max_ulps steps apart (two NaNs also match).
inline ::testing::AssertionResult FloatWithinUlps(const char* actual_expr, const char* expected_expr,
                                                  const char*, float actual, float expected, int max_ulps) {
  if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
  if (ulp_distance(actual, expected) <= max_ulps) return ::testing::AssertionSuccess();
  return float_mismatch(actual_expr, expected_expr, actual, expected, std::to_string(max_ulps) + " ULP");
}

// Passes when |actual - expected| <= tolerance, the difference taken in double.
inline ::testing::AssertionResult FloatWithinAbs(const char* actual_expr, const char* expected_expr,
                                                 const char*, float actual, double expected,
                                                 double tolerance) {
  if (std::abs(static_cast<double>(actual) - expected) <= tolerance) return ::testing::AssertionSuccess();
  return float_mismatch(actual_expr, expected_expr, actual, static_cast<float>(expected),
                        std::to_string(tolerance) + " absolute");
}

}  // namespace lunvo::test

// Exact match: 0 ULP.
#define EXPECT_FLOAT_EXACT(actual, expected) \
  EXPECT_PRED_FORMAT3(::lunvo::test::FloatWithinUlps, actual, expected, 0)
#define EXPECT_FLOAT_ULPS(actual, expected, ulps) \
  EXPECT_PRED_FORMAT3(::lunvo::test::FloatWithinUlps, actual, expected, ulps)
#define EXPECT_FLOAT_ABS(actual, expected, tolerance) \
  EXPECT_PRED_FORMAT3(::lunvo::test::FloatWithinAbs, actual, expected, tolerance)
