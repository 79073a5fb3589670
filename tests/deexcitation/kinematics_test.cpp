// Kinematic and sampling routines: edge cases, invariants and distributions.
#include "deexcitation/kinematics.hpp"

#include <cmath>

#include "deex_fixture.hpp"

namespace {

using kv::vec3f;

TEST(Kinematics, PintEdgeCases) {
  struct c {
    vec3f p;
    float ct, st;
  };
  const c cases[] = {{{0, 0, 0}, 1, 0},       {{0, 0, -5}, -1, 0}, {{0, 0, 5}, 1, 0},
                     {{1e-4f, 0, -3}, -1, 0}, {{3, 4, 0}, 0, 1},   {{1, 1, 1}, 0.57735f, 0.81650f}};
  for (const auto& k : cases) {
    float ct, st, cf, sf, t;
    kv::pint(k.p, ct, st, cf, sf, t, 0.94f);
    EXPECT_NEAR(ct, k.ct, 1e-5f);
    EXPECT_NEAR(st, k.st, 1e-5f);
    EXPECT_NEAR(cf * cf + sf * sf, 1.0f, 1e-5f);
    // Back from (T, direction) to the momentum, as the reverse conversion does it.
    const float p = std::sqrt((2.0f * 0.94f + t) * t);
    const vec3f back = {p * st * cf, p * st * sf, p * ct};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], k.p[i], 2e-6f * 5 + 1e-4f) << i;
  }
  // The recoil of a heavy nucleus keeps its kinetic energy in single precision.
  float ct, st, cf, sf, t;
  kv::pint({0, 0, 60.0f}, ct, st, cf, sf, t, 105280.0f);
  EXPECT_NEAR(t, 3600.0f / (2 * 105280.0f), 1e-7f);
}

TEST(Kinematics, BoostCases) {
  vec3f pl;
  kv::clpv({1, 2, 3}, {0, 0, 0}, pl, 5.0f);
  EXPECT_EQ(pl, (vec3f{1, 2, 3}));
  const vec3f v = {0.3f, -0.2f, 0.5f};
  const float g = 1.0f / std::sqrt(1.0f - 0.38f);
  kv::clpv({0, 0, 0}, v, pl, 2.0f);  // at rest in the moving frame: gamma m V
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(pl[i], g * 2.0f * v[i], 1e-6f);
  // The invariant mass is kept: E' from the boost against the rest-frame mass.
  const vec3f p = {0.4f, 0.1f, -0.7f};
  const float m = 1.5f, e = std::sqrt(0.66f + m * m);
  kv::clpv(p, v, pl, e);
  const float el = g * (e + v[0] * p[0] + v[1] * p[1] + v[2] * p[2]);
  EXPECT_NEAR(el * el - (pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]), m * m, 1e-5f);
}

TEST(Kinematics, DirectionsAndNormalsAreUnbiased) {
  kvtest::reset_deex(3);
  constexpr int n = 20000;
  double mean[3] = {0, 0, 0}, x1s = 0, x2s = 0, x12 = 0, x1m = 0;
  for (int i = 0; i < n; ++i) {
    vec3f v;
    kv::isotr(v);
    EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0f, 1e-5f);
    kv::isangl();
    const auto& d = kv::isangl_state;
    EXPECT_NEAR(d.ct * d.ct + d.st * d.st, 1.0f, 1e-5f);
    mean[0] += v[0];
    mean[1] += v[1];
    mean[2] += d.ct;
    float x1, x2;
    kv::rannor(x1, x2);
    x1m += x1;
    x1s += x1 * x1;
    x2s += x2 * x2;
    x12 += x1 * x2;
  }
  // Five standard errors: 1/sqrt(3 n) for a direction cosine, 1/sqrt(n) and sqrt(2/n) for the
  // mean and the variance of a standard normal.
  for (double m : mean) EXPECT_NEAR(m / n, 0.0, 5.0 / std::sqrt(3.0 * n));
  EXPECT_NEAR(x1m / n, 0.0, 5.0 / std::sqrt(n));
  EXPECT_NEAR(x1s / n, 1.0, 5.0 * std::sqrt(2.0 / n));
  EXPECT_NEAR(x2s / n, 1.0, 5.0 * std::sqrt(2.0 / n));
  EXPECT_NEAR(x12 / n, 0.0, 5.0 / std::sqrt(n));
}

TEST(Kinematics, RannorUsesTwoDraws) {
  kvtest::reset_deex(9);
  kv::ranshi_save_area s;
  kv::ranout(s);
  float x1, x2;
  kv::rannor(x1, x2);
  const float third_after = kv::grn();
  kv::ranin(s);
  kv::grn();
  kv::grn();
  EXPECT_EQ(kv::grn(), third_after);
}

TEST(Kinematics, PlaceNeverOverlaps) {
  kvtest::reset_deex(5);
  auto& f = kv::coulomb_fragments;
  f.n = 8;
  f.zscale = 1.0f;
  for (int k = 1; k <= f.n; ++k) f.am(k) = static_cast<float>(4 * k);
  const float r = 12.0f, r0 = 1.17f;
  for (int rep = 0; rep < 20; ++rep) {
    kv::place(r, r0);
    ASSERT_EQ(kv::deex_failure.failed, 0);
    for (int k = 1; k <= f.n; ++k) {
      const float rk = r0 * std::cbrt(f.am(k));
      EXPECT_LE(std::sqrt(f.x(k) * f.x(k) + f.y(k) * f.y(k) + f.z(k) * f.z(k)), r - rk + 1e-4f);
      for (int l = 1; l < k; ++l) {
        const float dx = f.x(k) - f.x(l), dy = f.y(k) - f.y(l), dz = f.z(k) - f.z(l);
        EXPECT_GE(std::sqrt(dx * dx + dy * dy + dz * dz),
                  r0 * (std::cbrt(f.am(k)) + std::cbrt(f.am(l))) - 1e-4f);
      }
    }
  }
}

TEST(Kinematics, PlaceGivesUpOnAnImpossiblePacking) {
  kvtest::reset_deex(6);
  auto& f = kv::coulomb_fragments;
  f.n = 3;
  for (int k = 1; k <= 3; ++k) f.am(k) = 27.0f;  // radius 3 r0 each in a sphere of 3.5 r0
  kv::place(3.5f, 1.0f);
  EXPECT_EQ(kv::deex_failure.failed, 1);
}

// pint followed by its reverse entry gives back the momentum it started from.
TEST(Kinematics, PintReverseEntryRoundTrip) {
  const vec3f cases[] = {
      {30.0f, -40.0f, 120.0f}, {0.0f, 0.0f, -5.0f}, {-250.0f, 10.0f, 0.5f}, {1.0f, 1.0f, 1.0f}};
  for (const float am : {939.0f, 3727.0f, 0.0f}) {
    for (const auto& p : cases) {
      float ct, st, cf, sf, t;
      kv::pint(p, ct, st, cf, sf, t, am);
      vec3f back{};
      kv::pint_reverse(back, ct, st, cf, sf, t, am);
      const float pm = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], p[a], 1e-5f * pm) << am << " " << a;
    }
  }
}

}  // namespace
