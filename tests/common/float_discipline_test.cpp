// The build must keep 32-bit arithmetic as written: a multiply followed by an add is rounded
// twice, never fused into one rounding, so results do not depend on the machine.
#include <gtest/gtest.h>

namespace {

TEST(FloatDiscipline, MultiplyAndAddAreNotFused) {
  volatile float a = 1.0f + 1.0f / 4096.0f;  // 1 + 2^-12
  volatile float c = -(1.0f + 1.0f / 2048.0f);
  const float x = a;
  const float y = c;
  // x*x = 1 + 2^-11 + 2^-24 rounds to 1 + 2^-11 (a tie, to even); fused it would keep 2^-24.
  const float r = x * x + y;
  EXPECT_EQ(r, 0.0f);
}

TEST(FloatDiscipline, FloatSumsStayFloat) {
  volatile float big = 16777216.0f;  // 2^24: adding 1 is lost in 32 bits
  float s = big;
  s += 1.0f;
  s += 1.0f;
  EXPECT_EQ(s, 16777216.0f);
}

}  // namespace
