// Coulomb expansion: momentum balance, the final energy, the single-fragment and zero-energy
// cases and the thermal momenta of disnet.
#include "deexcitation/coulomb_expansion.hpp"

#include <cmath>

#include "deex_fixture.hpp"

namespace {

// Non-relativistic energy, the sum of p²/2m, in GeV for masses in GeV and momenta in GeV/c.
// Components are widened to double before squaring so that float rounding in the sum does not eat
// into the tight tolerances of the callers.
double kinetic(int n, const float* m, const kv::vec3f* p) {
  double e = 0.0;
  for (int i = 0; i < n; ++i)
    e += (double(p[i][0]) * p[i][0] + double(p[i][1]) * p[i][1] + double(p[i][2]) * p[i][2]) /
         (2.0 * m[i]);
  return e;
}

TEST(CoulombExpansion, MomentumVanishesAndEnergyIsThermalPlusCoulomb) {
  struct c {
    int n;
    float ec;  // GeV
  };
  const float masses[6] = {0.94f * 60, 0.94f * 40, 0.94f * 30, 0.94f * 20, 0.94f * 12, 0.94f * 4};
  const float charges[6] = {26, 17, 13, 9, 6, 2};
  for (const c k : {c{6, 0.15f}, c{3, 0.08f}, c{2, 0.05f}, c{1, 0.02f}, c{4, 0.0f}}) {
    // Reseeding with a seed that depends on n makes each case reproducible on its own, whatever
    // the cases before it drew.
    kvtest::reset_deex(30 + k.n);
    kv::vec3f p[6];
    const float t = 5.0f;
    kv::culimp(k.n, 170.0f, masses, charges, p, t, k.ec);
    double s[3] = {0, 0, 0}, sabs = 0.0;
    for (int i = 0; i < k.n; ++i)
      for (int j = 0; j < 3; ++j) {
        // The signed sums should cancel; sabs gives the scale against which their rounding residue
        // is judged.
        s[j] += p[i][j];
        sabs += std::fabs(p[i][j]);
      }
    // Each fragment carries 3/2 T, with T in MeV: six fragments at 5 MeV give 0.045 GeV, so the
    // first case must end at 0.15 + 0.045 = 0.195 GeV.
    const double et = k.n * 1.5 * t * 0.001;
    // A lone fragment has no partner to balance it, and with zero momentum it could not carry the
    // energy checked below.
    if (k.n > 1) {
      for (double v : s) EXPECT_LT(std::fabs(v), 1e-5 * sabs) << k.n;
    }
    if (k.ec > 0.0f)
      EXPECT_NEAR(kinetic(k.n, masses, p), k.ec + et, 1e-5 * (k.ec + et)) << k.n;
    else  // without Coulomb energy the thermal momenta stay: their energy is ET
      EXPECT_NEAR(kinetic(k.n, masses, p), et, 1e-5 * et);
  }
}

TEST(CoulombExpansion, DisnetSharesTheEnergyWithZeroTotalMomentum) {
  // Word 0 is unused: disnet reads the masses from 1.
  const float m1[6] = {0.0f, 0.94f * 10, 0.94f * 7, 0.94f * 5, 0.94f * 3, 0.94f * 1};
  const float* m = m1 + 1;
  for (int nd : {2, 3, 5}) {
    for (int seed = 1; seed <= 20; ++seed) {
      kvtest::reset_deex(seed);
      kv::vec3f p[6];
      const float e = 0.03f;
      kv::disnet(nd, 1, m1, p, 6.0f, e);
      double s[3] = {0, 0, 0};
      for (int i = 1; i <= nd; ++i)
        for (int j = 0; j < 3; ++j) s[j] += p[i][j];
      for (double v : s) EXPECT_LT(std::fabs(v), 1e-6);
      // Both pointers skip word 0, because kinetic counts from 0. The expected energy is e alone,
      // with no thermal term added.
      EXPECT_NEAR(kinetic(nd, m, p + 1), e, 1e-4 * e) << nd;
      if (nd == 2) {
        // Exact equality, not a tolerance: two fragments must leave with components that are
        // precise negatives.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(p[1][j], -p[2][j]);
      }
    }
  }
  EXPECT_EQ(kv::deex_failure.failed, 0);
}

TEST(CoulombExpansion, FiveHundredFragments) {
  // The largest partition: every nucleon of a mass-500 source, half of them charged.
  static float m[500], z[500];
  static kv::vec3f p[500];
  for (int i = 0; i < 500; ++i) {
    m[i] = 0.94f;
    z[i] = i % 2;
  }
  kvtest::reset_deex(9);
  kv::culimp(500, 500.0f, m, z, p, 4.0f, 0.5f);
  double s[3] = {0, 0, 0}, sabs = 0.0;
  for (auto& v : p)
    for (int j = 0; j < 3; ++j) {
      s[j] += v[j];
      sabs += std::fabs(v[j]);
    }
  for (double v : s) EXPECT_LT(std::fabs(v), 1e-4 * sabs);
  // 0.5 GeV of Coulomb energy plus 500 × 1.5 × 4 MeV = 3 GeV thermal gives 3.5 GeV, which also
  // scales the tolerance.
  EXPECT_NEAR(kinetic(500, m, p), 0.5 + 500 * 1.5 * 4.0e-3, 1e-4 * 3.5);
}

}  // namespace
