// The inline arc cosine against the C library: within 1 ulp on every float from 0.99 to 1, the
// library's own answer elsewhere and at the ends of the domain.
#include "run/fast_math.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Distance in units in the last place between two finite doubles of one sign.
int64_t ulps(double a, double b) {
  if (a == b) return 0;
  if (std::signbit(a) != std::signbit(b)) return std::numeric_limits<int64_t>::max();
  const int64_t d = std::bit_cast<int64_t>(a) - std::bit_cast<int64_t>(b);
  return d < 0 ? -d : d;
}

TEST(FastMath, AcosOfFloatWithinOneUlpOfTheLibrary) {
  // Every float from 0.99 to 1: the series near 1, its switch to the library at 0.998 and the
  // angle 0 itself.
  int64_t worst = 0;
  float at = 0.0f;
  for (float c = 0.99f; c <= 1.0f; c = std::nextafter(c, 2.0f)) {
    const int64_t u = ulps(kv::fastmath::acos_of_float(c), std::acos(double(c)));
    if (u > worst) worst = u, at = c;
  }
  EXPECT_LE(worst, 1) << "at " << at;
  EXPECT_EQ(kv::fastmath::acos_of_float(1.0f), 0.0);
  for (float c : {-1.0f, -0.5f, 0.0f, 0.5f, 0.9979f})
    EXPECT_EQ(kv::fastmath::acos_of_float(c), std::acos(double(c))) << c;
  for (float c : {1.0000001f, -1.0000001f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_TRUE(std::isnan(kv::fastmath::acos_of_float(c))) << c;
}

}  // namespace
