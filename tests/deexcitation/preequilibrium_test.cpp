// Pre-equilibrium emission: the quadrature rule, the light-residue rules, the equilibrium stop,
// conservation of A, Z and momentum, and the full particle memory.
#include "deexcitation/preequilibrium.hpp"

#include <cmath>

#include "deex_fixture.hpp"
#include "deexcitation/reaction_blocks.hpp"
#include "deexcitation/residue_stages.hpp"
#include "run/interaction_scalars.hpp"
#include "run/messages.hpp"

namespace {

using kv::interaction_scalars;
using kv::memorx;

TEST(Preequilibrium, GaussLegendreIsExactUpToDegree15) {
  const auto rule = kv::gauss_legendre8_rule();
  double wsum = 0.0;
  for (double w : rule.w) wsum += w;
  EXPECT_NEAR(wsum, 2.0, 1e-14);
  for (int k = 0; k <= 16; ++k) {
    double s = 0.0;
    for (int i = 0; i < 8; ++i) s += rule.w[i] * std::pow(rule.x[i], k);
    const double exact = k % 2 ? 0.0 : 2.0 / (k + 1);
    if (k <= 15)
      EXPECT_NEAR(s, exact, 1e-13) << "x^" << k;
    else
      EXPECT_GT(std::fabs(s - exact), 1e-6) << "x^" << k << " is beyond an 8-point rule";
  }
  // Published largest node of the 8-point rule.
  EXPECT_NEAR(rule.x[7], 0.9602898564975363, 1e-14);
}

struct residue {
  float u_mev, a, z;
  int n;
  float p, h, pzc;
  float px = 0, py = 0, pz = 0;  // GeV/c
};

float last_px, last_py, last_pz;  // GeV/c, the residue's recoil after the last run

// Runs preco on a residue; returns the number of memorx entries written.
int run(residue r, int seed, int knext0 = 1) {
  kvtest::reset_deex(seed);
  float u = r.u_mev / 1000.0f, a = r.a, z = r.z;
  int32_t knext = knext0, kstart = 0;
  kv::preco(u, a, z, r.px, r.py, r.pz, 0.1f, 0.1f, 1.3f, knext, r.n, r.p, r.h, r.pzc, kstart);
  last_px = r.px;
  last_py = r.py;
  last_pz = r.pz;
  return knext - knext0;
}

TEST(Preequilibrium, LightResidueRules) {
  // An alpha below 20 MeV stays; at 40 MeV it sheds a proton, then (3,1) a proton, (2,0) a
  // neutron and the last neutron goes by itself: 2 p + 2 n.
  EXPECT_EQ(run({19.0f, 4, 2, 3, 2, 1, 1}, 1), 0);
  EXPECT_EQ(interaction_scalars.res_uaz(2), 4.0f);
  ASSERT_EQ(run({40.0f, 4, 2, 3, 2, 1, 1}, 2), 4);
  int protons = 0;
  for (long k = 1; k <= 4; ++k) protons += memorx.ime(1, k);
  EXPECT_EQ(protons, 2);
  // A quarter of what U leaves above the proton's separation energy from the alpha, 19.81 MeV
  // by the measured masses of 4He, 3H and 1H (NIST).
  EXPECT_NEAR(memorx.pme(8, 1), 0.25 * (0.040 - 0.019814), 1e-5);
  EXPECT_EQ(interaction_scalars.res_uaz(2), 0.0f);
  // A single nucleon of 1 MeV becomes a memory entry, a proton when charged.
  ASSERT_EQ(run({1.0f, 1, 1, 1, 1, 0, 1, 0.1f, 0, 0}, 3), 1);
  EXPECT_EQ(memorx.ime(1, 1), 1);
  EXPECT_NEAR(memorx.pme(4, 1), 0.1, 1e-7);
  EXPECT_EQ(interaction_scalars.res_uaz(2), 0.0f);
  // Below 1 MeV nothing happens.
  EXPECT_EQ(run({0.9f, 1, 1, 1, 1, 0, 1}, 4), 0);
}

// Mass excess (MeV) of a nucleus in the balance below: measured atomic masses for A <= 4 (NIST
// atomic weights and isotopic compositions, shared/data/isotopes/nist-isotopes.txt; the neutron
// CODATA 2018), free nucleons for an unbound one of A <= 4, the emission's own mass formula
// beyond. The formula's excesses are over a mass unit in which the free neutron's excess is its
// 8.367 MeV, so the measured ones are taken over that unit too (the ejectile table of the
// emission rounds the light masses by up to 0.12 MeV).
double balance_excess(int a, int z) {
  struct light {
    int a, z;
    double u;
  } const measured[] = {{1, 0, 1.00866491595}, {1, 1, 1.00782503223}, {2, 1, 2.01410177812},
                        {3, 1, 3.0160492779},  {3, 2, 3.0160293201},  {4, 2, 4.00260325413}};
  const double amu = 931.49410242, unit = 1.00866491595 * amu - 8.367;
  if (a > 4) return kv::predel(static_cast<float>(a), static_cast<float>(z));
  double free = 0.0;
  for (const auto& m : measured) {
    if (m.a == a && m.z == z) return m.u * amu - a * unit;
    if (m.a == 1) free += (m.z == 1 ? z : a - z) * (m.u * amu - unit);
  }
  return free;
}

// Each emission keeps the energy of the nucleus in its rest frame: excitation plus mass excess
// before equals the ejectiles' kinetic energies and mass excesses, the excitation and mass excess
// left in the residue, and the residue's recoil. The light residues shed nucleons above their
// separation energies (the alpha's proton costs 19.8 MeV), and the recoil is booked once.
TEST(Preequilibrium, EmissionKeepsTheEnergyOfTheNucleus) {
  const residue cases[] = {{40.0f, 4, 2, 3, 2, 1, 1},   {30.0f, 3, 2, 3, 2, 1, 1},
                           {30.0f, 3, 1, 3, 2, 1, 1},   {10.0f, 2, 1, 3, 2, 1, 1},
                           {100.0f, 12, 6, 3, 2, 1, 1}, {60.0f, 9, 4, 1, 1, 0, 1},
                           {150.0f, 56, 26, 3, 2, 1, 1}};
  for (const auto& c : cases) {
    int emitted = 0;
    for (int seed = 1; seed <= 20; ++seed) {
      const int m = run(c, seed);
      emitted += m;
      const auto& res = interaction_scalars.res_uaz;
      // MeV: single-precision sums, and the table's rounding of each light cluster's mass
      const auto cluster = [](double a) { return a > 1.5 && a < 4.5 ? 0.12 : 0.0; };
      double tolerance = 0.05 + cluster(c.a) + cluster(res(2));
      double out = res(1);
      if (res(2) > 0.5f) {
        out += balance_excess(std::lround(res(2)), std::lround(res(3)));
        const double mr = 940.0 * res(2);
        const double p2 = 1e6 * (double(last_px) * last_px + double(last_py) * last_py +
                                 double(last_pz) * last_pz);
        out += std::sqrt(p2 + mr * mr) - mr;
      }
      for (long k = 1; k <= m; ++k) {
        out += 1000.0 * memorx.pme(8, k) + balance_excess(memorx.ime(4, k), memorx.ime(1, k));
        tolerance += cluster(memorx.ime(4, k));
      }
      const double in = c.u_mev + balance_excess(std::lround(c.a), std::lround(c.z));
      EXPECT_NEAR(out, in, tolerance) << "A " << c.a << " Z " << c.z << " seed " << seed;
    }
    EXPECT_GT(emitted, 0) << "A " << c.a << " Z " << c.z;
  }
}

TEST(Preequilibrium, NoEmissionAtOrPastEquilibrium) {
  // n_eq = nint(sqrt(1.19 alev A U + 0.5)) = nint(sqrt(1.19 * 0.1 * 56 * 100.5)) = 26.
  EXPECT_EQ(run({100.0f, 56, 26, 26, 14, 12, 6}, 5), 0);
  EXPECT_EQ(run({100.0f, 56, 26, 40, 22, 18, 10}, 6), 0);
  EXPECT_FLOAT_EQ(interaction_scalars.res_uaz(1), 100.0f);
}

TEST(Preequilibrium, KeepsMassChargeAndMomentum) {
  const residue cases[] = {{150.0f, 56, 26, 3, 2, 1, 1, 0.3f, -0.1f, 0.5f},
                           {300.0f, 208, 82, 3, 2, 1, 1, 0.0f, 0.0f, 1.0f},
                           {80.0f, 27, 13, 1, 1, 0, 1, 0.0f, 0.2f, 0.0f}};
  int emitted = 0;
  for (int seed = 1; seed <= 20; ++seed)
    for (const auto& c : cases) {
      const int m = run(c, seed);
      emitted += m;
      const auto& res = interaction_scalars.res_uaz;
      double a = res(2), z = res(3);
      double p[3] = {0, 0, 0};
      for (long k = 1; k <= m; ++k) {
        a += memorx.ime(4, k);
        z += memorx.ime(1, k);
        ASSERT_GE(memorx.pme(8, k), 0.0);
        for (int i = 0; i < 3; ++i) p[i] += memorx.pme(4 + i, k);
      }
      ASSERT_GE(res(1), 0.0f) << "excitation left negative";
      EXPECT_EQ(a, c.a);
      EXPECT_EQ(z, c.z);
      // The recoil is what the ejectiles carried away (float rounding only).
      EXPECT_NEAR(p[0] + last_px, c.px, 1e-5);
      EXPECT_NEAR(p[1] + last_py, c.py, 1e-5);
      EXPECT_NEAR(p[2] + last_pz, c.pz, 1e-5);
    }
  EXPECT_GT(emitted, 20);
}

TEST(Preequilibrium, FullMemoryLogsAndStops) {
  EXPECT_EQ(run({150.0f, 56, 26, 3, 2, 1, 1}, 7, kv::memorx_capacity + 1), 0);
  EXPECT_STREQ(kv::message_text.msgbuf,
               "          MEMORX IS EXCEEDED IN PRECO,  U= 150.00000  A= 56.0  Z=26.0");
  // The last free entry is used, then the stage stops.
  EXPECT_LE(run({150.0f, 56, 26, 3, 2, 1, 1}, 8, kv::memorx_capacity), 1);
}

TEST(Preequilibrium, MassExcessOutsideTheShellTables) {
  // Beyond charge 130 or 200 neutrons the shell term is absent instead of read past the table;
  // the smooth part stays finite and continuous.
  const float inside = kv::predel(330.0f, 130.0f);
  const float beyond = kv::predel(333.0f, 131.0f);
  EXPECT_TRUE(std::isfinite(beyond));
  EXPECT_LT(std::fabs(beyond - inside), 60.0f);
  EXPECT_TRUE(std::isfinite(kv::predel(450.0f, 120.0f)));
}

// The 8-point Gauss-Legendre rule integrates polynomials up to degree 15 exactly:
// int_0^1 x^15 dx = 1/16, int_-1^3 (x^2 + 1) dx = 40/3; exp over [0, 2] to single precision.
TEST(Preequilibrium, GaussLegendreIntegrator) {
  float r = 0.0f;
  kv::gu8(
      0.0f, 1.0f, [](const float& x) { return std::pow(x, 15.0f); }, r);
  EXPECT_NEAR(r, 1.0f / 16.0f, 1e-6f);
  kv::gu8(
      -1.0f, 3.0f, [](const float& x) { return x * x + 1.0f; }, r);
  EXPECT_NEAR(r, 40.0f / 3.0f, 1e-5f);
  kv::gu8(
      0.0f, 2.0f, [](const float& x) { return std::exp(x); }, r);
  EXPECT_NEAR(r, std::exp(2.0f) - 1.0f, 1e-5f);
}

}  // namespace
