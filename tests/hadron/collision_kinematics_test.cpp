/*
 * Checks the frame changes used by collisions against closed formulas and by undoing them. kinem
 * is compared with two-body kinematics; lortr boosts the momenta and lorco the space-time points
 * of rows in the global pptcl_block; rotr turns single vectors. The boost checks build on each
 * other: the later ones need the rows that the inverse boosts have restored.
 */
#include "hadron/collision_kinematics.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "hadron/product_list.hpp"

namespace {

using namespace kv;

vec3 v3(double x, double y, double z) {
  vec3 v;
  v(1) = x;
  v(2) = y;
  v(3) = z;
  return v;
}

TEST(CollisionKinematics, KinemWithHadronTwoAtRest) {
  const double m1 = 0.13957, m2 = 0.93828;
  const vec3 p1 = v3(0.3, -0.4, 1.2);
  const double e1 = std::sqrt(sp(p1, p1) + m1 * m1);
  vec3 v, q1;
  double s;
  kinem(p1(1), p1(2), p1(3), m1, 0, 0, 0, m2, v, s, q1);
  EXPECT_NEAR(s, m1 * m1 + m2 * m2 + 2 * e1 * m2, 1e-12);
  // The velocity of the centre of mass is total momentum over total energy, here p1 / (e1 + m2).
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(v(i), p1(i) / (e1 + m2), 1e-15);
  // The CM momentum of a two-body system: sqrt(lambda(s, m1^2, m2^2)) / (2 sqrt(s)).
  const double lam = (s - (m1 + m2) * (m1 + m2)) * (s - (m1 - m2) * (m1 - m2));
  EXPECT_NEAR(std::sqrt(sp(q1, q1)), std::sqrt(lam) / (2 * std::sqrt(s)), 1e-12);
  // A cosine of 1: the boost runs along p1, so the momentum keeps its direction.
  EXPECT_NEAR(sp(q1, p1) / std::sqrt(sp(q1, q1) * sp(p1, p1)), 1.0, 1e-12);
}

TEST(CollisionKinematics, BoostsAndRotationsRoundTrip) {
  auto& pl = pptcl_block;
  pl.nptcl = 3;
  const double rows[3][9] = {{0.1, 0.2, 0.3, 0, 0.14, 1, 2, 3, 4},
                             {-0.5, 0.1, 2.0, 0, 0.938, -1, 0, 5, 2},
                             {0.0, 0.0, -0.7, 0, 0.494, 0, 0, 0, 0}};
  for (int r = 1; r <= 3; ++r) {
    for (int i = 1; i <= 9; ++i) pl.pptcl(i, r) = rows[r - 1][i - 1];
    // The energy is computed from momentum and mass, so the table's 0 in that place is only a
    // filler.
    pl.pptcl(4, r) = std::sqrt(rows[r - 1][0] * rows[r - 1][0] + rows[r - 1][1] * rows[r - 1][1] +
                               rows[r - 1][2] * rows[r - 1][2] + rows[r - 1][4] * rows[r - 1][4]);
  }
  const auto start = pl.pptcl;
  const vec3 v = v3(0.2, -0.3, 0.6);
  lortr(v, 1, 3, 0);
  lorco(v, 1, 3, 0);
  // The invariant mass of rows 1 and 2 and the interval of points 1 and 2 are kept.
  auto mass12 = [&](const auto& p) {
    double e = p(4, 1) + p(4, 2), q2 = 0;
    for (int i = 1; i <= 3; ++i) q2 += (p(i, 1) + p(i, 2)) * (p(i, 1) + p(i, 2));
    return e * e - q2;
  };
  EXPECT_NEAR(mass12(pl.pptcl), mass12(start), 1e-12);
  // The last argument 1 undoes the boost made with 0 and the same v.
  lortr(v, 1, 3, 1);
  lorco(v, 1, 3, 1);
  for (int r = 1; r <= 3; ++r)
    for (int i = 1; i <= 9; ++i) EXPECT_NEAR(pl.pptcl(i, r), start(i, r), 1e-12) << i << r;
  // N1 > N2 does nothing; V = 0 leaves points unchanged; V along z mixes only z and t.
  lortr(v, 3, 2, 0);
  lorco(v3(0, 0, 0), 1, 3, 0);
  for (int i = 1; i <= 9; ++i) EXPECT_NEAR(pl.pptcl(i, 1), start(i, 1), 1e-12);
  lorco(v3(0, 0, 0.5), 1, 1, 0);
  EXPECT_EQ(pl.pptcl(6, 1), start(6, 1));
  EXPECT_EQ(pl.pptcl(7, 1), start(7, 1));
  // The factor for v = 0.5 is about 1.1547. Row 1 has z = 3 and t = 4, which become 1.1547 * 1 and
  // 1.1547 * 2.5.
  const double g = 1 / std::sqrt(0.75);
  EXPECT_NEAR(pl.pptcl(8, 1), g * (3 - 0.5 * 4), 1e-12);
  EXPECT_NEAR(pl.pptcl(9, 1), g * (4 - 0.5 * 3), 1e-12);

  const vec3 x = v3(0.3, -0.4, 1.2);
  const double r = std::sqrt(sp(x, x)), rho = std::hypot(x(1), x(2));
  vec3 y;
  // Here r = 1.3 and rho = 0.5. The flag 1 turns x onto the z axis, giving (0, 0, 1.3).
  rotr(x(3) / r, rho / r, x(1) / rho, x(2) / rho, x, y, 1);
  EXPECT_NEAR(y(1), 0, 1e-15);
  EXPECT_NEAR(y(2), 0, 1e-15);
  EXPECT_NEAR(y(3), r, 1e-15);
  // The flag 0 turns it back, with y as both input and output, so rotr must also work in place.
  rotr(x(3) / r, rho / r, x(1) / rho, x(2) / rho, y, y, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(y(i), x(i), 1e-15);
}

}  // namespace
