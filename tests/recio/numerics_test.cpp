// The 1-based fixed arrays and the Fortran intrinsic numerics.
#include <gtest/gtest.h>

#include <cmath>

#include "recio/farray.hpp"
#include "recio/fortran.hpp"

namespace {

// Fills each element with 10 * i + j, so a value names its own indices and a wrong stride shows
// directly in the failure output.
TEST(FixedArray, ColumnMajorWithExplicitBounds) {
  kv::farray<int, 3, 4> a;
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 3; ++i) a(i, j) = 10 * i + j;
  EXPECT_EQ(a.flat(1), 11);  // first index runs fastest
  EXPECT_EQ(a.flat(2), 21);
  // flat counts from 1: the first column takes positions 1 to 3, so position 4 is a(1, 2) = 12.
  EXPECT_EQ(a.flat(4), 12);
  EXPECT_EQ(a.flat(12), 34);
  // data() counts from 0: (3 - 1) + (2 - 1) * 3 = 5.
  EXPECT_EQ(a.data()[5], a(3, 2));
  kv::fixed_array<double, kv::dim<0, 2>, kv::dim<-1, 1>> b;
  b(0, -1) = 1.5;
  b(2, 1) = 2.5;
  EXPECT_EQ(b.data()[0], 1.5);
  // Lower bounds are subtracted first: (2 - 0) + (1 - (-1)) * 3 = 8, the last of nine elements.
  EXPECT_EQ(b.data()[8], 2.5);
  EXPECT_EQ((b.lbound<1>()), -1);
  EXPECT_EQ((b.ubound<0>()), 2);
  static_assert(decltype(b)::size() == 9);
}

#ifdef KV_BOUNDS_CHECK
TEST(FixedArrayDeathTest, IndexOutsideBoundsAborts) {
  kv::farray<int, 3> a;
  EXPECT_DEATH(a(4) = 1, "index 4 of axis 1 outside 1..3");
  EXPECT_DEATH(a.flat(0) = 1, "outside 1..3");
}
#endif

TEST(FortranNumerics, IntNintModSign) {
  struct case_t {
    double x;
    int trunc, nearest;
  } cases[] = {{2.5, 2, 3}, {-2.5, -2, -3}, {2.4999, 2, 2}, {-0.5, 0, -1}, {7.0, 7, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(kv::fort::int_(c.x), c.trunc) << c.x;
    EXPECT_EQ(kv::fort::nint(c.x), c.nearest) << c.x;
    // The float overload must round the same way; 2.4999 stays below the half in single precision
    // too.
    EXPECT_EQ(kv::fort::nint(static_cast<float>(c.x)), c.nearest) << c.x;
  }
  // The remainder takes the sign of the first argument.
  EXPECT_EQ(kv::fort::mod(-7, 3), -1);
  EXPECT_EQ(kv::fort::mod(7, -3), 1);
  EXPECT_DOUBLE_EQ(kv::fort::mod(-7.5, 2.0), -1.5);
  EXPECT_EQ(kv::fort::sign(3, -1), -3);
  EXPECT_EQ(kv::fort::sign(-3, 0), 3);
  // For reals the sign bit counts, so -0.0 makes the result negative, while the integer 0 above
  // counts as positive.
  EXPECT_DOUBLE_EQ(kv::fort::sign(2.0, -0.0), -2.0);
  EXPECT_DOUBLE_EQ(kv::fort::aint(-2.7), -2.0);
  EXPECT_DOUBLE_EQ(kv::fort::anint(-2.5), -3.0);
}

}  // namespace
