// The inline logarithm and arc cosine against the C library: within 1 ulp over every binade of
// the floats and densely where the results are small, the C library's answer at special values.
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

struct float_range {
  float from, to;   // inclusive
  uint32_t stride;  // every stride-th float
};

TEST(FastMath, LogOfFloatWithinOneUlpOfTheLibrary) {
  const float_range ranges[] = {
      {std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 1009},
      {0.99f, 1.01f, 1},      // results near 0: relative accuracy is hardest
      {0.69f, 0.71f, 7},      // the reduction's lower edge, k = -1 against k = 0
      {1.39f, 1.41f, 7},      // its upper edge
      {1e-10f, 1.1e-10f, 3},  // the generator's smallest number
      {std::nextafter(1.0f, 0.0f), 1.0f, 1},
  };
  for (const auto& r : ranges) {
    int64_t worst = 0;
    float at = r.from;
    for (uint32_t b = std::bit_cast<uint32_t>(r.from); b <= std::bit_cast<uint32_t>(r.to);
         b += r.stride) {
      const float x = std::bit_cast<float>(b);
      const int64_t u = ulps(kv::fastmath::log_of_float(x), std::log(double(x)));
      if (u > worst) worst = u, at = x;
    }
    EXPECT_LE(worst, 1) << "range " << r.from << " to " << r.to << ", at " << at;
  }
  EXPECT_EQ(kv::fastmath::log_of_float(1.0f), 0.0);
}

TEST(FastMath, LogOfFloatSpecialValuesAsTheLibrary) {
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f,  -0.0f, std::numeric_limits<float>::denorm_min(), 1e-40f, inf,
                            -1.0f, -inf};
  for (float x : specials) {
    const double got = kv::fastmath::log_of_float(x), want = std::log(double(x));
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << x;
    else
      EXPECT_EQ(got, want) << x;
  }
  EXPECT_TRUE(std::isnan(kv::fastmath::log_of_float(std::numeric_limits<float>::quiet_NaN())));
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
