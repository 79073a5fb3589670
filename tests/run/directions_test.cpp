/*
 * Checks the rotation of a relative direction into the frame of an axis, and the conversion of a
 * momentum vector into modulus and direction. Directions are held as the cosine of the polar angle
 * plus sine and cosine of the azimuth. The expected values come from special cases that can be
 * worked out by hand, from the geometry of the result or, for the zero vector, from replaying the
 * random generator.
 */
#include "run/directions.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "run/random.hpp"

namespace {

struct direction {
  float ct, sf, cf;
};

// Wraps the call with its ten arguments; st2, if given, receives the sine of the polar angle of
// the result.
direction turn(direction axis, direction rel, float* st2 = nullptr) {
  direction out{};
  float s = 0.0f;
  kv::subrot(axis.ct, axis.sf, axis.cf, rel.ct, rel.sf, rel.cf, out.ct, out.sf, out.cf, s);
  if (st2) *st2 = s;
  return out;
}

TEST(Subrot, AxisAlongZKeepsOrMirrorsTheDirection) {
  const direction rels[] = {{0.3f, 0.6f, 0.8f}, {-0.7f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
  for (const auto& rel : rels) {
    const direction up = turn({1.0f, 0.0f, 1.0f}, rel);
    EXPECT_FLOAT_EQ(up.ct, rel.ct);
    EXPECT_FLOAT_EQ(up.sf, rel.sf);
    EXPECT_FLOAT_EQ(up.cf, rel.cf);
    // With the axis along -z the polar cosine and the azimuth cosine change sign while the azimuth
    // sine stays.
    const direction down = turn({-1.0f, 0.0f, 1.0f}, rel);
    EXPECT_FLOAT_EQ(down.ct, -rel.ct);
    EXPECT_FLOAT_EQ(down.sf, rel.sf);
    EXPECT_FLOAT_EQ(down.cf, -rel.cf);
  }
}

TEST(Subrot, ResultIsAUnitDirectionAtTheRelativeAngleToTheAxis) {
  const direction axis{0.5f, 0.6f, 0.8f};
  const direction rel{0.2f, -0.28f, 0.96f};
  float st2 = 0.0f;
  const direction out = turn(axis, rel, &st2);
  EXPECT_NEAR(out.sf * out.sf + out.cf * out.cf, 1.0, 1e-6);
  EXPECT_NEAR(st2 * st2 + out.ct * out.ct, 1.0, 1e-6);
  // The angle between the axis and the result is the relative polar angle.
  const double sa = std::sqrt(1.0 - 0.25), so = st2;
  // Dot product of the two unit vectors, built from sine of polar angle times cosine or sine of
  // azimuth for x and y, and from the polar cosine for z. It has to equal rel.ct = 0.2.
  const double dot = sa * 0.8 * so * out.cf + sa * 0.6 * so * out.sf + 0.5 * out.ct;
  EXPECT_NEAR(dot, 0.2, 1e-6);
}

TEST(Subrot, ResultAlongZGetsTheFixedAzimuth) {
  float st2 = -1.0f;
  // An axis at 90 degrees and a relative direction at 90 degrees from it, turned onto +z.
  const direction out = turn({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, &st2);
  EXPECT_EQ(out.ct, 1.0f);
  // Along z the azimuth is undefined, so both components get the fixed value 1/sqrt(2), an angle
  // of 45 degrees.
  EXPECT_EQ(out.sf, 0.70710677f);
  EXPECT_EQ(out.cf, 0.70710677f);
  EXPECT_EQ(st2, 0.0f);
}

TEST(Decars, ModulusAndDirection) {
  struct row {
    float px, py, pz;
    float p, ct, sf, cf;
  } rows[] = {
      {0.0f, 0.0f, 5.0f, 5.0f, 1.0f, 0.70710677f, 0.70710677f},
      {0.0f, 0.0f, -2.0f, 2.0f, -1.0f, 0.70710677f, 0.70710677f},
      {3.0f, 0.0f, 4.0f, 5.0f, 0.8f, 0.0f, 1.0f},
      {0.0f, -6.0f, 8.0f, 10.0f, 0.8f, -1.0f, 0.0f},
      {1.0f, 2.0f, 2.0f, 3.0f, 2.0f / 3.0f, 2.0f / std::sqrt(5.0f), 1.0f / std::sqrt(5.0f)},
  };
  // The last row by hand: (1, 2, 2) has modulus 3 and transverse length sqrt(5), so ct = 2/3, sf =
  // 2/sqrt(5) and cf = 1/sqrt(5). The first two rows lie along z and get the fixed azimuth.
  for (auto r : rows) {
    float p, ct, sf, cf;
    kv::decars(r.px, r.py, r.pz, p, ct, sf, cf);
    EXPECT_FLOAT_EQ(p, r.p);
    EXPECT_FLOAT_EQ(ct, r.ct);
    EXPECT_FLOAT_EQ(sf, r.sf);
    EXPECT_FLOAT_EQ(cf, r.cf);
  }
}

TEST(Decars, ZeroVectorDrawsTwoNumbersForAnIsotropicDirection) {
  kv::init_ran(12345);
  kv::ranshi_save_area area;
  // Saves the generator state so that the three numbers drawn here come again after ranin.
  kv::ranout(area);
  const float r1 = kv::grn();
  const float r2 = kv::grn();
  const float next = kv::grn();
  kv::ranin(area);
  float zero = 0.0f, p = -1.0f, ct, sf, cf;
  kv::decars(zero, zero, zero, p, ct, sf, cf);
  EXPECT_EQ(p, 0.0f);
  // The first number gives a polar cosine spread evenly over -1 to 1, the second the azimuth.
  EXPECT_FLOAT_EQ(ct, 1.0f - 2.0f * r1);
  const double phi = 6.2831855f * static_cast<double>(r2);
  EXPECT_FLOAT_EQ(sf, static_cast<float>(std::sin(phi)));
  EXPECT_FLOAT_EQ(cf, static_cast<float>(std::cos(phi)));
  // The third saved number comes next, which proves that decars drew exactly two.
  EXPECT_EQ(kv::grn(), next);
}

}  // namespace
