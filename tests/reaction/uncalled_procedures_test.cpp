#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "reaction/cascade.hpp"
#include "reaction/coalescence.hpp"
#include "reaction/uncalled_cascade.hpp"
#include "run/interaction_scalars.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"

namespace {

void clear_memorx() {
  kv::memorx.pme.fill(0.0);
  kv::memorx.ime.fill(0);
  kv::idpme_block.idpme.fill(0);
}

void nucleon(int32_t e, int32_t q, double px, double py, double pz) {
  auto& pme = kv::memorx.pme;
  const double m = kv::nucleon_mass_rounded_gev_widened;
  pme(4, e) = px;
  pme(5, e) = py;
  pme(6, e) = pz;
  pme(9, e) = m;
  pme(8, e) = std::sqrt(px * px + py * py + pz * pz + m * m) - m;
  kv::memorx.ime(1, e) = q;
  kv::memorx.ime(4, e) = 1;
  kv::idpme_block.idpme(e) = q == 1 ? 1120 : 1220;
}

TEST(Coales, CloseProtonNeutronPairBecomesOneDeuteronEntry) {
  kv::init_ran(3);
  clear_memorx();
  // A pi+, a p-n pair moving together (relative momentum 0.03 GeV/c in their CM), a fast proton.
  kv::memorx.pme(4, 1) = 0.3;
  kv::memorx.pme(9, 1) = 0.14;
  kv::memorx.ime(1, 1) = 1;
  kv::idpme_block.idpme(1) = 120;
  nucleon(2, 1, 0.03, 0.0, 0.5);
  nucleon(3, 0, -0.03, 0.0, 0.5);
  nucleon(4, 1, 0.0, 0.0, -0.8);
  int32_t mv = 4;
  kv::coales(mv);
  ASSERT_EQ(mv, 3);
  const auto& pme = kv::memorx.pme;
  const auto& ime = kv::memorx.ime;
  // The deuteron carries the pair's momentum (conserved) with A = 2, Z = 1.
  EXPECT_EQ(kv::idpme_block.idpme(2), 0);
  EXPECT_EQ(ime(4, 2), 2);
  EXPECT_EQ(ime(1, 2), 1);
  EXPECT_NEAR(pme(4, 2), 0.0, 1e-12);
  EXPECT_NEAR(pme(6, 2), 1.0, 1e-12);
  const double m = static_cast<double>(2.0f * 0.94f);
  EXPECT_EQ(pme(9, 2), m);
  EXPECT_NEAR(pme(8, 2), std::sqrt(1.0 + m * m) - m, 1e-12);
  // The other member has left; the proton behind it moved up; the pion is untouched.
  EXPECT_EQ(kv::idpme_block.idpme(3), 1120);
  EXPECT_EQ(pme(6, 3), -0.8);
  EXPECT_EQ(kv::idpme_block.idpme(1), 120);
  EXPECT_EQ(kv::idpme_block.idpme(4), 0);

  // Two protons, however close, form no cluster; neither do a pair far apart in momentum.
  clear_memorx();
  nucleon(1, 1, 0.01, 0, 0.5);
  nucleon(2, 1, -0.01, 0, 0.5);
  nucleon(3, 0, 0.0, 0.0, -0.5);
  mv = 3;
  kv::coales(mv);
  EXPECT_EQ(mv, 3);
  EXPECT_EQ(kv::memorx.ime(4, 1), 1);
}

TEST(Cinemc, PairCentreOfMassMomentaAreOppositeAndFloored) {
  const double m = 0.94;
  const double p1[3] = {0.1, 0.0, 0.5}, p2[3] = {-0.1, 0.0, 0.5};
  const double e = std::sqrt(0.26 + m * m) * 2.0;
  const double v[3] = {0.0, 0.0, 1.0 / e};
  kv::moving_frame_momentum a, b;
  kv::cinemc(p1, v, m, a);
  kv::cinemc(p2, v, m, b);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.p[k], -b.p[k], 1e-12);
  EXPECT_NEAR(a.p[2], 0.0, 1e-12);
  EXPECT_NEAR(a.pmod, 0.1, 1e-12);
  EXPECT_NEAR(a.t, std::sqrt(0.01 + m * m) - m, 1e-12);
  const double zero[3] = {0, 0, 0}, still[3] = {0, 0, 0};
  kv::cinemc(zero, still, m, a);
  EXPECT_EQ(a.t, 1e-6);
  EXPECT_EQ(a.cf, 1.0);
  EXPECT_EQ(a.sf, 0.0);
}

TEST(Sigeom, ProtonOnCarbonIsTheGeometricCrossSectionOfTheDensityCutOff) {
  kv::inlevr();
  kv::initis();
  auto& t = kv::secondary_particle_table;
  t.in_jpart = 2;
  t.in_t = 1000.0f;
  t.in_nuclid = 6;
  double sig = 0, a1 = 0, z1 = 0, a2 = 0, z2 = 0;
  kv::sigeom(sig, a1, z1, a2, z2);
  EXPECT_NEAR(a2, 12.011, 0.01);
  EXPECT_EQ(z2, 6.0);
  EXPECT_EQ(z1, 1.0);
  const auto& is = kv::interaction_scalars;
  const double r =
      is.rmax(2) +
      1.0 / (static_cast<double>(5.06f) * std::sqrt((2.0 * is.amproj + is.t0) * is.t0)) +
      static_cast<double>(1.3f);
  EXPECT_NEAR(sig, static_cast<double>(31.459f) * is.rscale * is.rscale * r * r, 1e-9 * sig);
  // The cut-off radius of carbon lies well beyond its charge radius (2.47 fm), so the geometric
  // value exceeds the measured 1 GeV inelastic cross section of p + C (about 230 mb).
  EXPECT_GT(sig, 230.0);
  EXPECT_LT(sig, 3000.0);
}

TEST(Forcen, VanishesAtOneRadiusAndPointsDownThePotential) {
  for (double r : {0.0, 1.0, 5.5}) EXPECT_EQ(kv::forcen(r, r), 0.0);
  const double r1 = 3.0, r2 = 3.5;
  EXPECT_DOUBLE_EQ(kv::forcen(r1, r2), -(kv::potnu(r2) - kv::potnu(r1)) / (r2 - r1));
  EXPECT_DOUBLE_EQ(kv::forcen(r1, r2), kv::forcen(r2, r1));
}

TEST(Coldev, FarPassageIsUndeflectedAndCloseOneConservesTheMomentum) {
  double u[3] = {9, 9, 9}, w[3] = {9, 9, 9};
  int32_t flag = -1;
  // A 200 MeV proton beside a lead nucleus, 5 fm off its axis and level with it: the closest
  // approach of the Coulomb orbit lies beyond its distance, so nothing changes.
  double x = 5.0, y = 0.0, z = 0.0;
  kv::coldev(x, y, z, 0.2, 1.0, 208.0, 1.0, 82.0, u, w, flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(x, 5.0);
  EXPECT_EQ(z, 0.0);
  EXPECT_EQ(u[0], 9.0);
  // From far away the projectile is moved to the closest approach on the same azimuth, with a
  // deflection outward and unit direction vectors.
  x = 0.0;
  y = 3.0;
  z = -100.0;
  const double h = std::sqrt(x * x + y * y + z * z);
  kv::coldev(x, y, z, 0.2, 1.0, 208.0, 1.0, 82.0, u, w, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(x, 0.0, 1e-12);
  EXPECT_GT(y, 3.0);
  EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), h, 1e-9);
  EXPECT_NEAR(u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 1.0, 1e-12);
  EXPECT_NEAR(w[0] * w[0] + w[1] * w[1] + w[2] * w[2], 1.0, 1e-12);
  EXPECT_GT(u[1], 0.0);
  // Lab angle smaller than the CM angle for a forward-moving centre of momentum.
  EXPECT_LT(u[1], w[1]);
}

TEST(Decdvm, ChargeBranchesConserveChargeMomentumAndEnergy) {
  kv::init_ran(11);
  // Delta charge, then the possible (nucleon, pion) charges.
  struct branch {
    int32_t q;
    int32_t qn1, qpi1, qn2, qpi2;
  };
  const branch table[] = {{-1, 0, -1, 0, -1}, {0, 0, 0, 1, -1}, {1, 1, 0, 0, 1}, {2, 1, 1, 1, 1}};
  for (const branch& b : table) {
    int seen1 = 0, seen2 = 0;
    for (int ev = 0; ev < 300; ++ev) {
      clear_memorx();
      auto& pme = kv::memorx.pme;
      pme(4, 1) = 0.2;
      pme(5, 1) = -0.1;
      pme(6, 1) = 0.7;
      pme(9, 1) = 1.232;
      pme(8, 1) = std::sqrt(0.04 + 0.01 + 0.49 + 1.232 * 1.232) - 1.232;
      kv::memorx.ime(1, 1) = b.q;
      kv::memorx.ime(4, 1) = 1;
      kv::decdvm(1, 1);
      const auto& ime = kv::memorx.ime;
      ASSERT_EQ(ime(1, 2) + ime(1, 3), b.q);
      EXPECT_EQ(ime(4, 2), 1);
      EXPECT_EQ(ime(4, 3), 0);
      if (ime(1, 2) == b.qn1 && ime(1, 3) == b.qpi1) ++seen1;
      if (ime(1, 2) == b.qn2 && ime(1, 3) == b.qpi2) ++seen2;
      for (int a = 4; a <= 6; ++a) EXPECT_NEAR(pme(a, 2) + pme(a, 3), pme(a, 1), 1e-12);
      // The pion is on its mass shell: energy and momentum are both conserved.
      const double ppi2 = pme(4, 3) * pme(4, 3) + pme(5, 3) * pme(5, 3) + pme(6, 3) * pme(6, 3);
      EXPECT_NEAR(pme(8, 3) + pme(9, 3), std::sqrt(ppi2 + pme(9, 3) * pme(9, 3)), 1e-6);
      EXPECT_NEAR(pme(8, 2) + pme(9, 2) + pme(8, 3) + pme(9, 3), pme(8, 1) + pme(9, 1), 1e-12);
    }
    if (b.q == 0 || b.q == 1) {
      // Isospin Clebsch-Gordan coefficients: 2/3 and 1/3.
      EXPECT_NEAR(seen1 / 300.0, 2.0 / 3.0, 0.09) << b.q;
      EXPECT_NEAR(seen2 / 300.0, 1.0 / 3.0, 0.09) << b.q;
    } else {
      EXPECT_EQ(seen1, 300) << b.q;
    }
  }
}

TEST(Strex, FinalStatesConserveChargeAndStrangeness) {
  kv::init_ran(5);
  // K- (s = -1) on a proton and on a neutron, K+ on a neutron.
  struct pair {
    int32_t s1, q1, q2;
  };
  for (const pair& p : {pair{-1, -1, 1}, pair{-1, -1, 0}, pair{1, 1, 0}}) {
    for (int ev = 0; ev < 200; ++ev) {
      double m1 = 0, m2 = 0;
      int32_t s1o = 9, s2o = 9, q1o = 9, q2o = 9;
      kv::strex(p.s1, p.q1, p.q2, m1, m2, s1o, s2o, q1o, q2o);
      ASSERT_EQ(q1o + q2o, p.q1 + p.q2);
      ASSERT_EQ(s1o + s2o, p.s1);
      ASSERT_LE(std::abs(q1o), 1);
      EXPECT_GT(m1, 0.1);
      EXPECT_GT(m2, 0.9);
    }
  }
}

TEST(Cosal, CosineStaysWithinMinusOneAndOne) {
  kv::init_ran(9);
  for (double t : {0.01, 0.1, 0.5, 2.0})
    for (int i = 0; i < 2000; ++i) {
      const double c = kv::cosal(t);
      ASSERT_GE(c, -1.0) << t;
      ASSERT_LE(c, 1.0) << t;
    }
}

}  // namespace
