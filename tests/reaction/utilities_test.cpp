#include <gtest/gtest.h>

#include <cmath>

#include "reaction/kinematics.hpp"
#include "run/directions.hpp"

namespace {

kv::farray<float, 3> vec(float x, float y, float z) {
  kv::farray<float, 3> v;
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

TEST(Idintg, IntegerPartWithAnUpwardTolerance) {
  struct row {
    double x;
    int32_t expected;
  };
  // 1.0001 x: 2.9999 -> 3.00019..., 2.9996 -> 2.99989...; truncation toward zero.
  const row rows[] = {{2.9999, 3}, {2.9996, 2}, {-0.5, 0}, {3.0, 3}, {-2.9999, -3}, {0.0, 0}};
  for (const auto& r : rows) EXPECT_EQ(kv::idintg(r.x), r.expected) << r.x;
}

TEST(Rotord, BuildsTheVectorFromItsComponentsInTheFrameOfTwoVectors) {
  struct row {
    kv::farray<float, 3> ar, br, cr, expected;
  };
  // z axis along ar, x axis in the plane of ar and br (towards br), y = z cross x.
  const row rows[] = {
      {vec(0, 0, 2), vec(3, 0, 1), vec(1, 2, 3), vec(1, 2, 3)},     // the frame is the outer one
      {vec(1, 0, 0), vec(0, 1, 0), vec(1, 0, 0), vec(0, 1, 0)},     // x' = y
      {vec(1, 0, 0), vec(0, 1, 0), vec(0, 1, 0), vec(0, 0, 1)},     // y' = x cross y = z
      {vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 4), vec(4, 0, 0)},     // z' = x
      {vec(0, 0, -1), vec(1, 0, 5), vec(0, 1, 0), vec(0, -1, 0)}};  // z' = -z, x' = x, y' = -y
  for (const auto& r : rows) {
    kv::farray<float, 3> v;
    kv::rotord(r.ar, r.br, r.cr, v);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(v(k), r.expected(k), 1e-6) << k;
  }
}

TEST(Rotord, IsARotation) {
  const auto ar = vec(0.3f, -1.2f, 0.7f), br = vec(2.0f, 0.1f, -0.4f);
  const kv::farray<float, 3> cs[] = {vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 1)};
  kv::farray<float, 3> e[3];
  for (int i = 0; i < 3; ++i) kv::rotord(ar, br, cs[i], e[i]);
  const auto dot = [](const kv::farray<float, 3>& a, const kv::farray<float, 3>& b) {
    return static_cast<double>(a(1)) * b(1) + static_cast<double>(a(2)) * b(2) +
           static_cast<double>(a(3)) * b(3);
  };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot(e[i], e[j]), i == j ? 1.0 : 0.0, 1e-6);
  // Right-handed: e1 x e2 = e3.
  EXPECT_NEAR(e[0](2) * e[1](3) - e[0](3) * e[1](2), e[2](1), 1e-6);
  // The third component lies along ar.
  const double amod = std::sqrt(dot(ar, ar));
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(e[2](k), ar(k) / amod, 1e-6);
}

TEST(Rotord, ParallelVectorsStillGiveARotatedVector) {
  kv::farray<float, 3> v;
  kv::rotord(vec(0, 0, 2), vec(0, 0, 5), vec(3, 0, 4), v);
  const double len = std::sqrt(static_cast<double>(v(1)) * v(1) + v(2) * v(2) + v(3) * v(3));
  EXPECT_NEAR(len, 5.0, 1e-5);
  EXPECT_NEAR(v(3), 4.0, 1e-6);  // the component along ar is kept
}

}  // namespace
