// Cascade kinematics, angular samplers, nuclear potentials, the nucleus builder, the Pauli
// acceptance and whole cascades against conservation laws and analytic results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cascade_setup.hpp"
#include "deexcitation/reaction_blocks.hpp"
#include "hadron/qgsm_settings.hpp"
#include "reaction/cascade.hpp"
#include "reaction/projectile_target.hpp"
#include "run/beam_parameters.hpp"
#include "run/directions.hpp"
#include "run/interaction_scalars.hpp"
#include "run/random.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/generator_parameters.hpp"
#include "transport/isotopes.hpp"
#include "transport/reaction_services.hpp"

namespace {

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const double* a) { return std::sqrt(dot(a, a)); }

using kvtest::reaction;

// --- Kinematics ---------------------------------------------------------------------------------

// A boost keeps the mass shell; a particle at rest takes the frame's momentum gamma m v.
TEST(CascadeKinematics, BoostsKeepTheMassShell) {
  struct row {
    double p[3], v[3], m;
  } rows[] = {{{0, 0, 0}, {0, 0, 0.6}, 0.94},
              {{0.3, -0.2, 0.5}, {0, 0, 0}, 0.14},
              {{0.3, -0.2, 0.5}, {0.1, 0.2, -0.3}, 0.14},
              {{-1.2, 0.4, 2.0}, {-0.5, 0.1, 0.7}, 1.232}};
  for (const auto& r : rows) {
    const double e = std::sqrt(dot(r.p, r.p) + r.m * r.m);
    const double g = 1.0 / std::sqrt(1.0 - dot(r.v, r.v));
    for (int which = 0; which < 2; ++which) {
      double out[3], c, s, cp, sp, t;
      (which == 0 ? kv::kinema : kv::cinema)(r.p, r.v, out, c, s, cp, sp, t, r.m);
      const double e2 = t + r.m;
      EXPECT_NEAR(e2 * e2 - dot(out, out), r.m * r.m, 1e-12);
      EXPECT_NEAR(e2, g * (e + dot(r.p, r.v)), 1e-12);  // energy of the boosted four-vector
      if (dot(r.p, r.p) == 0.0) {
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(out[a], g * r.m * r.v[a], 1e-15);
      }
      if (dot(r.v, r.v) == 0.0) {
        for (int a = 0; a < 3; ++a) EXPECT_EQ(out[a], r.p[a]);
      }
      if (norm(out) > 0) {
        EXPECT_NEAR(c, out[2] / norm(out), 1e-12);
      }
      // The boosts without the angles give the same momentum and, as cinema, kinetic energy.
      double q[3], tq;
      kv::boosted(r.p, r.v, q, r.m);
      for (int a = 0; a < 3; ++a) EXPECT_EQ(q[a], out[a]);
      kv::boosted_energy(r.p, r.v, q, tq, r.m);
      for (int a = 0; a < 3; ++a) EXPECT_EQ(q[a], out[a]);
      if (which == 1) {
        EXPECT_EQ(tq, t);
      }
    }
  }
  double out[3], c, s, cp, sp, t;
  const double down[3] = {0, 0, -0.4}, zero[3] = {0, 0, 0}, still[3] = {0, 0, 0};
  kv::cinema(down, still, out, c, s, cp, sp, t, 0.94);
  EXPECT_EQ(c, -1.0);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(cp, 1.0);
  EXPECT_EQ(sp, 0.0);
  kv::cinema(zero, still, out, c, s, cp, sp, t, 0.94);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(t, 0.0);
}

// rotor's frame: a is the new z axis, b fixes the azimuth (the x axis lies in the a-b plane).
TEST(CascadeKinematics, RotorFrames) {
  struct row {
    double a[3], b[3], p[3], want[3];
  } rows[] = {{{0, 0, 1}, {1, 0, 0}, {0.3, -0.4, 0.5}, {0.3, -0.4, 0.5}},
              {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
              {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
              {{0, 0, 2}, {0, 0, 5}, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}},   // b along a: unchanged
              {{0, 0, 0}, {1, 0, 0}, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}}};  // no axis: unchanged
  for (const auto& r : rows) {
    double out[3];
    kv::rotor(r.a, r.b, r.p, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], r.want[i], 1e-15);
  }
  const double a[3] = {0.3, -0.5, 0.8}, b[3] = {0.2, 0.7, 0.1}, p[3] = {0.4, -0.1, 0.6};
  double out[3];
  kv::rotor(a, b, p, out);
  EXPECT_NEAR(norm(out), norm(p), 1e-14);
  EXPECT_NEAR(dot(out, a) / norm(a), p[2], 1e-14);
}

// Two-body final state: back to back, the two-body momentum of W, m1, m2, and the polar angle
// about particle 1's centre-of-mass direction.
TEST(CascadeKinematics, AbelTwoBodyMomenta) {
  struct row {
    double w, m1, m2, cth, phi;
  } rows[] = {
      {2.2, 0.94, 0.94, 0.3, 0.0}, {1.3, 0.14, 0.94, -0.9, 1.0}, {1.9, 0.549, 0.94, 1.0, 2.0}};
  for (const auto& r : rows) {
    const double r1[9] = {0, 0, 0, 0.1, 0.2, 0.9, 0, 0, 0.94};
    const double vcm[3] = {0.02, 0.05, 0.3};
    double p1[3], p2[3];
    kv::abel(r1, vcm, r.w, p1, p2, r.cth, r.phi, r.m1, r.m2);
    const double w2 = r.w * r.w, s1 = (r.m1 + r.m2) * (r.m1 + r.m2),
                 d1 = (r.m1 - r.m2) * (r.m1 - r.m2);
    const double q = std::sqrt((w2 - s1) * (w2 - d1)) / (2.0 * r.w);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(p2[a], -p1[a]);
    EXPECT_NEAR(norm(p1), q, 1e-12);
    double q1[3], c, s, cp, sp, t;
    const double mv[3] = {-vcm[0], -vcm[1], -vcm[2]};
    kv::cinema(r1 + 3, mv, q1, c, s, cp, sp, t, 0.94);
    EXPECT_NEAR(dot(p1, q1) / (norm(p1) * norm(q1)), r.cth, 1e-12);
  }
}

// Pion production: the products' momenta add up to zero in the centre-of-mass system and their
// energies to sqrt(s).
TEST(CascadeKinematics, PionProductionConservesFourMomentum) {
  struct row {
    double m1;
    int32_t b1, single;
    double tlab;
  } rows[] = {{0.94, 1, 1, 0.8}, {0.94, 1, 0, 1.5}, {0.14, 0, 1, 0.6}, {0.14, 0, 0, 2.0}};
  kv::init_ran(3);
  for (const auto& r : rows) {
    const double p = std::sqrt(r.tlab * (r.tlab + 2.0 * r.m1));
    const double r1[9] = {0, 0, 0, 0, 0, p, 0, r.tlab, r.m1};
    const double r2[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0.94};
    const int32_t a1[5] = {1, 0, 0, r.b1, 0};
    double sqrts, vcm[3], t;
    kv::tinvu(r1, r2, sqrts, vcm, t);
    const int32_t n = 10, sbar = r.b1 + 1;
    int32_t nprod = 0, fail = 0, tries = 0;
    do {
      kv::vmnsp(r1, a1, sqrts, n, nprod, r.single, sbar, t, fail);
      if (fail == 0) kv::direct(vcm, t, sbar, n, nprod, r1, fail, r.single);
    } while (fail != 0 && ++tries < 50);
    ASSERT_EQ(fail, 0) << r.tlab;
    EXPECT_EQ(nprod >= 4, r.single == 0);
    double sum[3] = {0, 0, 0}, e = 0.0;
    const auto& m = kv::memorx;
    for (int i = n + 1; i <= n + nprod; ++i) {
      const double q[3] = {m.pme(4, i), m.pme(5, i), m.pme(6, i)};
      EXPECT_NEAR(norm(q), m.pme(8, i), 1e-12);  // word 8 holds |p| while the state is built
      for (int a = 0; a < 3; ++a) sum[a] += q[a];
      e += std::sqrt(dot(q, q) + m.pme(9, i) * m.pme(9, i));
    }
    // The second balancing product's azimuth is phi + 3.141592, 6.5e-7 short of pi, which leaves
    // a transverse momentum of up to 6.5e-7 times its momentum.
    EXPECT_NEAR(norm(sum), 0.0, 1e-6 * sqrts);
    EXPECT_NEAR(e, sqrts, 1e-12);
  }
}

// --- Elastic angular distribution ---------------------------------------------------------------

// pp: isotropic below 0.46 GeV, forward hemisphere up to 2.8 GeV, cos >= 0.5 up to 10 GeV, and
// above the diffraction form e^(b t): 1 - cos is exponential with mean 2/u, u = 8.7 * 2 T m.
TEST(CascadeAngles, CoselRegimesOfProtonProton) {
  kv::init_ran(5);
  const int n = 20000;
  double s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    const double c = kv::cosel(0, 2, 1, 0.4, 0.94);
    s1 += c;
    s2 += c * c;
  }
  EXPECT_NEAR(s1 / n, 0.0, 0.02);
  EXPECT_NEAR(s2 / n, 1.0 / 3.0, 0.02);
  for (int i = 0; i < 2000; ++i) {
    const double c2 = kv::cosel(0, 2, 1, 2.0, 0.94), c5 = kv::cosel(0, 2, 1, 5.0, 0.94);
    EXPECT_GE(c2, 0.0);
    EXPECT_LE(c2, 1.0);
    EXPECT_GE(c5, 0.5);
    EXPECT_LE(c5, 1.0);
  }
  const double t = 20.0, u = kv::sp(8.7f) * 2.0 * t * 0.94;
  double sx = 0;
  for (int i = 0; i < n; ++i) sx += 1.0 - kv::cosel(0, 2, 1, t, 0.94);
  EXPECT_NEAR(sx / n, 2.0 / u, 0.03 * 2.0 / u);  // 3 % is 4 standard errors of the mean
}

// --- Potentials and the nucleus builder ---------------------------------------------------------

// In 12C+12C both nuclei have the same radius parameter; each keeps its own residue.
TEST(CascadeNuclei, PotentialOfEachNucleusOfTwoEqualOnes) {
  reaction(2, 200.0f, 6);
  auto& is = kv::interaction_scalars;
  for (int k = 1; k <= 2; ++k) {
    is.anucl(k) = is.anucl(2);
    is.rnucl(k) = is.rnucl(2);
    is.c(k) = is.c(2);
    is.rmax(k) = is.rmax(2);
    is.tfermi0(k) = is.tfermi0(2);
    is.eps(k) = is.eps(2);
  }
  is.acas(1) = 12.0;
  is.acas(2) = 6.0;
  const double centre[3] = {0, 0, 0};
  const int32_t nucleon[5] = {1, 0, 0, 1, 0};
  EXPECT_NEAR(kv::poten(centre, nucleon, 1), is.tfermi0(1) + is.eps(1), 1e-15);
  EXPECT_NEAR(kv::poten(centre, nucleon, 2), is.tfermi0(2) * std::pow(0.5, 2.0 / 3.0) + is.eps(2),
              1e-7);
  // The well follows the nucleus as it loses nucleons and as its shape changes, also where an
  // earlier call at the same place saw another nucleus.
  const double off[3] = {0.9, -0.8, 1.1};
  const double radius = norm(off), r0 = is.rnucl(2);
  struct row {
    double acas, rnucl;
  } rows[] = {{6.0, r0}, {9.0, r0}, {12.0, r0}, {9.0, 0.8 * r0}, {9.0, r0}};
  for (const auto& w : rows) {
    is.acas(2) = w.acas;
    is.rnucl(2) = w.rnucl;
    const double dilution = std::pow(w.acas / is.anucl(2), 2.0 / 3.0);
    EXPECT_NEAR(kv::poten(centre, nucleon, 2), is.tfermi0(2) * dilution + is.eps(2), 1e-7)
        << w.acas << " " << w.rnucl;
    const double shape = is.anucl(2) <= 10.0 ? std::exp(-2.0 / 3.0 * std::pow(radius / w.rnucl, 2))
                                             : std::pow(kv::density_shape(2, radius), 2.0 / 3.0);
    EXPECT_NEAR(kv::poten(off, nucleon, 2), is.tfermi0(2) * shape * dilution + is.eps(2), 1e-7)
        << w.acas << " " << w.rnucl;
  }
  is.rnucl(2) = r0;
  is.acas(2) = 6.0;
  const int32_t pion[5] = {1, 0, 0, 0, 0}, kaon[5] = {1, 0, 1, 0, 0}, delta[5] = {1, 0, 0, 1, 9};
  EXPECT_EQ(kv::poten(centre, pion, 2), is.vpi);
  EXPECT_EQ(kv::poten(centre, kaon, 2), 0.0);
  EXPECT_EQ(kv::poten(centre, delta, 2), 0.0);
}

// The two nuclei's motion on their Coulomb trajectory and back. As 12C closes in on 40Ca their
// motion gives the energy their field gains to it, and the cascade keeps what it gave; at the end
// their residues take it back, flying apart: the total energy in the calculation frame grows by
// exactly that energy and the total momentum stays. Without the projectile's residue the energy
// is the target residue's excitation.
TEST(CascadeNuclei, CoulombEnergyOfTheTwoNucleiComesBackToTheirResidues) {
  reaction(25, 100.0f, 20, 0.0, 12.0f, 6.0f);
  auto& is = kv::interaction_scalars;
  auto& pt = kv::cascade_pair_tables;
  double va[3], vb[3];
  kv::vinit(va, vb, is.anucl(1), is.anucl(2), is.t0);
  for (int a = 0; a < 3; ++a) {
    pt.vnuc(a + 1, 1) = va[a];
    pt.vnuc(a + 1, 2) = vb[a];
  }
  const double mn = kv::nucleon_mass_rounded_gev_widened;
  const auto motion = [&] {
    double e = 0.0;
    for (int k = 1; k <= 2; ++k) {
      double v[3] = {pt.vnuc(1, k), pt.vnuc(2, k), pt.vnuc(3, k)};
      e += mn * is.acas(k) / std::sqrt(1.0 - dot(v, v));
    }
    return e;
  };
  kv::cascade_well = kv::cascade_well_block{};
  pt.rnuc(1, 1) = 3.0;
  pt.rnuc(3, 1) = -7.0;
  kv::cascade_work.dtsrch = 2.0;
  const double e0 = motion();
  kv::cotran();
  const double lent = kv::cascade_well.coulomb;
  EXPECT_NEAR(e0 - motion(), lent, 1e-12);
  EXPECT_GT(lent, 0.0);  // closing in, the repulsion slows them

  struct row {
    double a1, u1;
  } rows[] = {{9.0, 0.02}, {0.0, 0.0}};
  for (const auto& r : rows) {
    is.acas(1) = r.a1;
    is.acas(2) = 37.0;
    is.ucas(1) = r.u1;
    is.ucas(2) = 0.03;
    const double p1[3] = {0.05, 0.0, r.a1 > 0.0 ? 3.7 : 0.0}, p2[3] = {-0.1, 0.02, 0.3};
    const double m1 = mn * r.a1 + r.u1, m2 = mn * is.acas(2);
    for (int a = 0; a < 3; ++a) {
      is.pcas(a + 1, 1) = p1[a];
      is.pcas(a + 1, 2) = p2[a];
    }
    const auto energy = [&] {
      return std::sqrt(dot(&is.pcas(1, 1), &is.pcas(1, 1)) + m1 * m1) +
             std::sqrt(dot(&is.pcas(1, 2), &is.pcas(1, 2)) + m2 * m2) + is.ucas(2);
    };
    const double before = energy();
    kv::give_back_coulomb(m1);
    EXPECT_NEAR(energy() - before, lent, 1e-9) << r.a1;
    for (int a = 1; a <= 3; ++a)
      EXPECT_NEAR(is.pcas(a, 1) + is.pcas(a, 2), p1[a - 1] + p2[a - 1], 1e-12) << r.a1;
    if (r.a1 == 0.0) {
      EXPECT_NEAR(is.ucas(2), 0.03 + lent, 1e-15);
    } else {
      EXPECT_EQ(is.ucas(2), 0.03);
    }
  }
}

// Woods-Saxon shape of the sampled 40Ca nucleons (no hard core): the radii follow r^2 f(r) on
// [0, rmax] (Kolmogorov-Smirnov at 99 %); with the hard core no two nucleons are closer than
// 2 rcore.
TEST(CascadeNuclei, BuilderFollowsTheDensityShape) {
  reaction(2, 200.0f, 20, 40.0);
  const auto& is = kv::interaction_scalars;
  const auto shape = [&](double r) { return 1.0 / (1.0 + std::exp((r - is.rnucl(2)) / is.c(2))); };
  const int bins = 4000;
  std::vector<double> cdf(bins + 1, 0.0);
  const double h = is.rmax(2) / bins;
  for (int i = 1; i <= bins; ++i) {
    const double r0 = (i - 1) * h, r1 = i * h, rm = 0.5 * (r0 + r1);
    cdf[i] =
        cdf[i - 1] + h * (r0 * r0 * shape(r0) + 4 * rm * rm * shape(rm) + r1 * r1 * shape(r1)) / 6;
  }
  std::vector<double> radii;
  const int builds = 250;
  for (int b = 0; b < builds; ++b) {
    double x, y, z;
    int32_t mv = 0, iret = 0;
    kv::pinpn(0.0, x, y, z, mv, kv::sp(1.3f), 0, iret);
    ASSERT_EQ(iret, 0);
    for (int n = 1; n <= 40; ++n) {
      const double p[3] = {kv::cascade_nuclei.xc(2, n, 1), kv::cascade_nuclei.xc(2, n, 2),
                           kv::cascade_nuclei.xc(2, n, 3)};
      radii.push_back(norm(p));
      EXPECT_EQ(kv::cascade_nuclei.iz(2, n), n <= 20 ? 1 : 0);
    }
  }
  std::sort(radii.begin(), radii.end());
  double dmax = 0.0;
  const double n = static_cast<double>(radii.size());
  for (size_t i = 0; i < radii.size(); ++i) {
    const double f = cdf[std::min<size_t>(bins, static_cast<size_t>(radii[i] / h))] / cdf[bins];
    dmax = std::max({dmax, std::fabs((i + 1) / n - f), std::fabs(i / n - f)});
  }
  EXPECT_LT(dmax, 1.63 / std::sqrt(n));
  double x, y, z;
  int32_t mv = 0, iret = 0;
  kv::pinpn(kv::sp(0.2f), x, y, z, mv, kv::sp(1.3f), 0, iret);
  double dmin2 = 1e9;
  for (int i = 1; i <= 40; ++i)
    for (int j = 1; j < i; ++j) {
      double d2 = 0;
      for (int a = 1; a <= 3; ++a)
        d2 += std::pow(kv::cascade_nuclei.xc(2, i, a) - kv::cascade_nuclei.xc(2, j, a), 2);
      dmin2 = std::min(dmin2, d2);
    }
  EXPECT_GE(std::sqrt(dmin2), 0.4 - 1e-7);
}

// --- Pauli acceptance ---------------------------------------------------------------------------

// A proton on 12C at rest (kind 3, nucleon j of the target) whose two nucleon products stand at
// n+1 and n+3, momenta in the nucleus frame along z.
struct kind3_setup {
  kv::cascade_event ev;
  int32_t n = 1;
  kind3_setup(double p1z, double p3z, double vh) {
    reaction(2, 200.0f, 6, 12.0);
    auto& is = kv::interaction_scalars;
    double x, y, z;
    int32_t mv = 0, iret = 0;
    kv::pinpn(kv::sp(0.2f), x, y, z, mv, kv::sp(1.3f), 0, iret);
    is.eps(2) = 0.0;  // so that V_h - eps is exactly the Fermi energy set below
    auto& tt = kv::cascade_time_tables;
    tt.holerec(14) = 0.01;
    tt.holerec(16) = vh;
    ev.kind = 3;
    ev.i = 1;
    ev.j = 5;
    ev.irec1(1) = 1;
    ev.irec1(4) = 1;
    ev.irec2(1) = kv::cascade_nuclei.iz(2, 5);
    ev.irec2(4) = 1;
    kv::cascade_channel.channel_kind = 2;
    kv::idpme_block.idpme(1) = 1120;
    put(n + 1, p1z, 1220, 0);
    put(n + 3, p3z, 1120, 1);
  }
  static void put(int e, double pz, int32_t code, int32_t q) {
    auto& m = kv::memorx;
    for (int w = 1; w <= 9; ++w) m.pme(w, e) = 0.0;
    m.pme(6, e) = pz;
    m.pme(9, e) = kv::nucleon_mass_rounded_gev_widened;
    m.ime(1, e) = q;
    m.ime(4, e) = 1;
    kv::idpme_block.idpme(e) = code;
  }
};

// Kinetic energy with the cascade's nucleon mass, as the Pauli test forms it.
double kinetic(double pz) {
  const double m = kv::nucleon_mass_rounded_gev_widened;
  return std::sqrt(pz * pz + m * m) - m;
}

// A product exactly at the Fermi energy is blocked and changes nothing; just above it the second
// product (put at n+3 by the channel choice) is tested as well and takes the incoming particle's
// entry.
TEST(CascadePauli, KindThreeBlockingEdgeAndSlotOrder) {
  struct row {
    double p1z, p3z, vh;
    bool accepted;
  } rows[] = {{0.6, 0.2, kinetic(0.2), false},
              {0.2, 0.6, kinetic(0.2), false},
              {0.6, 0.2, kinetic(0.2) - 1e-6, true}};
  for (const auto& r : rows) {
    kind3_setup s(r.p1z, r.p3z, r.vh);
    auto& is = kv::interaction_scalars;
    const double a0 = is.acas(2), u0 = is.ucas(2);
    int32_t n = s.n, nac = -1;
    kv::particle_record nuc2;
    kv::code_record ime2;
    kv::pauli23(2, s.ev, nuc2, ime2, 0, 2, n, nac, 0.0);
    EXPECT_EQ(nac, r.accepted ? 1 : 0);
    if (!r.accepted) {
      EXPECT_EQ(n, s.n);
      EXPECT_EQ(is.acas(2), a0);
      EXPECT_EQ(is.ucas(2), u0);
      continue;
    }
    EXPECT_EQ(n, s.n + 1);
    EXPECT_EQ(is.acas(2), a0 - 1.0);
    EXPECT_EQ(kv::idpme_block.idpme(1), 1120);  // the product from n+3 replaces the incoming one
    EXPECT_EQ(kv::idpme_block.idpme(2), 1220);
    // Each product left the well of depth V_h: T'' = T' - V_h.
    EXPECT_NEAR(kv::memorx.pme(8, 2), kinetic(r.p1z) - r.vh, 1e-12);
  }
}

// A pi+ on 12C (kind 3) that leaves a slow pi+ and a fast nucleon: the pion cannot leave the well
// and is captured. The residue gains the hole's depth below the Fermi level and the pion's
// kinetic energy outside the well plus its mass: the well energy vpi it was given in the
// collision is not the nucleus's to keep.
TEST(CascadePauli, CapturedPionBooksItsEnergyOutsideTheWell) {
  const double vh = kinetic(0.2);
  kind3_setup s(0.6, 0.05, vh);
  auto& is = kv::interaction_scalars;
  auto& m = kv::memorx;
  s.ev.irec1(1) = 1;
  s.ev.irec1(4) = 0;
  kv::idpme_block.idpme(1) = 120;
  kv::cascade_time_tables.vpart = is.vpi;
  m.pme(9, 4) = kv::pion_mass_rounded_gev_widened;  // the product at n+3 is the pion
  m.ime(4, 4) = 0;
  kv::idpme_block.idpme(4) = 120;
  const double t_pion = std::sqrt(0.05 * 0.05 + kv::pion_mass_rounded_gev_widened *
                                                    kv::pion_mass_rounded_gev_widened) -
                        kv::pion_mass_rounded_gev_widened;
  ASSERT_LT(t_pion, is.vpi);
  const double a0 = is.acas(2), z0 = is.zcas(2), u0 = is.ucas(2);
  int32_t n = s.n, nac = -1;
  kv::particle_record nuc2;
  kv::code_record ime2;
  kv::pauli23(2, s.ev, nuc2, ime2, 0, 2, n, nac, 0.0);
  ASSERT_EQ(nac, 1);
  EXPECT_EQ(n, s.n);  // one product stays, in the incoming pion's entry
  EXPECT_EQ(is.acas(2), a0 - 1.0);
  EXPECT_EQ(is.zcas(2), z0 - s.ev.irec2(1) + 1);
  const double hole = vh - 0.01;  // V_h - eps - T_h with eps 0 and T_h 0.01
  EXPECT_NEAR(is.ucas(2) - u0, hole + (t_pion - is.vpi) + kv::pion_mass_rounded_gev_widened, 1e-12);
}

// A Delta formed from a pion and a nucleon of 12C (kind 3, one product) feels no potential; it
// leaves with the energy the two had outside the well, W = vpart + V_h less: from its kinetic
// energy, then from its mass down to the nucleon-pion threshold, then from the excitation.
TEST(CascadePauli, DeltaFormedInTheWellShedsTheWellEnergy) {
  struct row {
    double pz, mass;
  } rows[] = {{0.5, 1.232}, {0.2, 1.232}, {0.2, 1.09}};
  for (const auto& r : rows) {
    const double vh = kinetic(0.2);
    kind3_setup s(0.0, 0.0, vh);
    auto& is = kv::interaction_scalars;
    auto& m = kv::memorx;
    s.ev.irec1(1) = 1;
    s.ev.irec1(4) = 0;
    kv::idpme_block.idpme(1) = 120;
    kv::cascade_time_tables.vpart = is.vpi;
    kind3_setup::put(s.n + 1, r.pz, 1111, 2);
    m.pme(9, s.n + 1) = r.mass;
    m.ime(5, s.n + 1) = 500;
    const double w = is.vpi + vh;
    const double t_in = std::sqrt(r.pz * r.pz + r.mass * r.mass) - r.mass;
    const double u0 = is.ucas(2) + vh - 0.01;  // with the hole of the struck nucleon
    int32_t n = s.n, nac = -1;
    kv::particle_record nuc2;
    kv::code_record ime2;
    kv::pauli23(2, s.ev, nuc2, ime2, 0, 1, n, nac, 0.0);
    ASSERT_EQ(nac, 1) << r.pz << " " << r.mass;
    EXPECT_EQ(n, s.n);
    const double t_out = m.pme(8, 1), m_out = m.pme(9, 1);
    EXPECT_NEAR(t_out + m_out + (is.ucas(2) - u0), t_in + r.mass - w, 1e-12)
        << r.pz << " " << r.mass;
    EXPECT_GE(m_out, kv::sp(1.082f));
    EXPECT_GE(t_out, 0.0);
    if (t_in >= w) {
      EXPECT_EQ(m_out, r.mass);
    }
  }
}

// A collision in 12C (kind 3) whose products stay in the well and leave it: each nucleon gives
// back V_h, a meson that came in gives back the pion potential vpi it was given, and a meson the
// collision made gives back nothing, since it was never given it. What leaves the well, with
// what the residue books beyond the struck nucleon's hole (a captured meson's energy outside the
// well and its mass), is the products' energy in the well less the well energy given to the two
// partners: the potential of the incoming particle and V_h of the struck nucleon. Taking vpi
// from a meson the collision made lost 25 MeV per pion made (about 2 MeV per p+12C reaction at
// 400 MeV, where 10 % of the events lay outside 10 MeV).
TEST(CascadePauli, MesonMadeInTheWellGivesBackNoPionPotential) {
  struct product {
    double pz;
    bool meson;
  };
  struct row {
    const char* name;
    bool meson_in;
    product p[3];
    int kept;
  } rows[] = {
      {"N N -> N N pi", false, {{0.6, false}, {0.3, true}, {-0.5, false}}, 3},
      {"N N -> N N pi captured", false, {{0.6, false}, {0.05, true}, {-0.5, false}}, 2},
      {"pi N -> pi pi N", true, {{0.3, true}, {-0.25, true}, {0.5, false}}, 3},
      {"pi N -> pi pi N one captured", true, {{0.04, true}, {-0.3, true}, {0.5, false}}, 2}};
  const double mpi = kv::pion_mass_rounded_gev_widened;
  for (const auto& r : rows) {
    const double vh = kinetic(0.2);
    kind3_setup s(0.0, 0.0, vh);
    auto& is = kv::interaction_scalars;
    auto& m = kv::memorx;
    auto& tt = kv::cascade_time_tables;
    if (r.meson_in) {
      s.ev.irec1(1) = 0;
      s.ev.irec1(4) = 0;
      kv::idpme_block.idpme(1) = 110;
      tt.vpart = is.vpi;
    } else {
      tt.vpart = vh;
    }
    double in_well = 0.0;
    for (int i = 0; i < 3; ++i) {
      const int e = s.n + 1 + i;
      kind3_setup::put(e, r.p[i].pz, r.p[i].meson ? 110 : 1120, r.p[i].meson ? 0 : 1);
      if (r.p[i].meson) {
        m.pme(9, e) = mpi;
        m.ime(4, e) = 0;
      }
      const double mass = m.pme(9, e), pz = r.p[i].pz;
      in_well += std::sqrt(pz * pz + mass * mass) - mass + (r.p[i].meson ? mpi : 0.0);
    }
    const double u0 = is.ucas(2) + vh - 0.01;  // with the hole of the struck nucleon
    int32_t n = s.n, nac = -1;
    kv::particle_record nuc2;
    kv::code_record ime2;
    kv::pauli23(2, s.ev, nuc2, ime2, 0, 3, n, nac, 0.0);
    ASSERT_EQ(nac, 1) << r.name;
    ASSERT_EQ(n, r.kept) << r.name;  // the products in entries 1 .. n
    double out = is.ucas(2) - u0;
    for (int e = 1; e <= n; ++e) out += m.pme(8, e) + (m.ime(4, e) == 0 ? m.pme(9, e) : 0.0);
    EXPECT_NEAR(out, in_well - tt.vpart - vh, 1e-12) << r.name;
  }
}

// Two nucleons meeting at the centre of 12C: a slow product is blocked by the target's Fermi
// sea; the same outcome far outside the nucleus is accepted. A single-hadron projectile never
// blocks as nucleus 1.
TEST(CascadePauli, PairCollisionBlockedInsideOnly) {
  for (double where : {0.0, 50.0}) {
    reaction(2, 200.0f, 6, 12.0);
    kv::cascade_event ev;
    ev.kind = 5;
    ev.i = 2;
    ev.j = 1;
    ev.rec1(1) = ev.rec2(1) = where;
    ev.irec1(4) = ev.irec2(4) = 1;
    kv::cascade_channel.channel_kind = 2;
    for (int e = 1; e <= 2; ++e) kind3_setup::put(e, 0.3, 1120, 1);
    kind3_setup::put(3, 0.05, 1120, 1);
    kind3_setup::put(5, -0.05, 1220, 0);
    int32_t n = 2, nac = -1;
    kv::pauli4(ev, 2, n, nac);
    EXPECT_EQ(nac, where == 0.0 ? 0 : 1) << where;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(kv::tfermi(0, 0, 0, 1), 0.0);
    EXPECT_GT(kv::tfermi(0, 0, 0, 2), kinetic(0.05));
  }
}

// --- Whole cascades
// -------------------------------------------------------------------------------

struct event_case {
  const char* name;
  int jpart;
  float t_mev;
  int nuclid;
  bool deltas;
};

// Per event: baryon number and charge exactly; energy (kinetic energies, meson masses, the
// excitation, the residue's recoil, eps per lost nucleon) within 5 % or 10 MeV in 99 % of events
// and 1 % on average. The pion cases with Delta formation: within 10 MeV in 95 % of events.
TEST(CascadeEvents, BaryonChargeAndEnergyBalance) {
  const event_case cases[] = {{"p+12C", 2, 200.0f, 6, true},    {"p+12C", 2, 400.0f, 6, true},
                              {"n+16O", 1, 100.0f, 8, true},    {"pi+ +12C", 4, 150.0f, 6, false},
                              {"pi+ +12C", 4, 150.0f, 6, true}, {"pi- +12C", 3, 150.0f, 6, true}};
  for (const auto& c : cases) {
    const bool pion_deltas = c.deltas && c.jpart >= 3 && c.jpart <= 4;
    int off10 = 0;
    reaction(c.jpart, c.t_mev, c.nuclid);
    const int events = 200;
    int off = 0;
    double rel = 0.0;
    for (int ev = 0; ev < events; ++ev) {
      reaction(c.jpart, c.t_mev, c.nuclid);
      kv::init_ran(100 + ev);
      auto& is = kv::interaction_scalars;
      if (!c.deltas) {
        is.cmode5 = 0;
        kv::qgsm_event_flags.mode_switch = 0;
      }
      int32_t ntrans = 0, mv = 0, ircas = 0, iret = 0;
      kv::cascan(ntrans, kv::sp(0.2f), kv::sp(1.3f), mv, ircas, iret);
      ASSERT_EQ(iret, 0) << c.name;
      ASSERT_EQ(kv::qgsm_event_flags.event_abort, 0) << c.name;
      EXPECT_EQ(ircas, 0);
      const auto& m = kv::memorx;
      int32_t b = 0, q = 0;
      double e = 0.0;
      for (int i = 1; i <= mv; ++i) {
        b += m.ime(4, i);
        q += m.ime(1, i);
        e += m.pme(8, i) +
             (m.ime(4, i) == 0 ? m.pme(9, i) : m.pme(9, i) - kv::nucleon_mass_rounded_gev_widened);
      }
      EXPECT_EQ(b + is.acas(2), is.anucl(1) + is.anucl(2)) << c.name << " event " << ev;
      EXPECT_EQ(q + is.zcas(2), is.znucl(1) + is.znucl(2)) << c.name << " event " << ev;
      const double mr = kv::nucleon_mass_rounded_gev_widened * is.acas(2);
      const double p2 = dot(&is.pcas(1, 2), &is.pcas(1, 2));
      e += is.ucas(2) + is.eps(2) * (is.anucl(2) - is.acas(2)) + std::sqrt(p2 + mr * mr) - mr;
      const double e_in = is.t0 + (is.anucl(1) < 0.5 ? is.amproj : 0.0);
      const double d = std::fabs(e - e_in);
      rel += d / e_in;
      if (d > std::fmax(0.05 * e_in, 0.010)) ++off;
      if (d > 0.010) ++off10;
    }
    if (pion_deltas) {
      EXPECT_LE(off10, events / 20) << c.name;
      continue;
    }
    EXPECT_LE(off, events / 100) << c.name;
    EXPECT_LE(rel / events, 0.01) << c.name;
  }
}

struct ion_case {
  const char* name;
  int jpart;
  float t_mev, a, z;
  int nuclid;
};

// One seeded nucleus-nucleus cascade in the calculation frame (the target at rest): what it hands
// on less the projectile's kinetic energy (MeV). Handed on: the products' kinetic energies and
// meson masses, each residue's energy above its ground state (excitation and motion, from its
// momentum and its mass with the excitation) and eps per nucleon lost by either nucleus, the
// projectile's eps weighed gamma = 1 + t0 / m times when weighed is set (a rest energy of its
// own frame). With given_up, a reaction that the cascade gives up (the target unexcited in every
// attempt) sets it and returns 0; without, it fails the test.
double ion_event_balance(const ion_case& c, uint32_t seed, bool weighed, bool* given_up = nullptr) {
  reaction(c.jpart, c.t_mev, c.nuclid, 0.0, c.a, c.z);
  kv::init_ran(seed);
  auto& is = kv::interaction_scalars;
  int32_t ntrans = 0, mv = 0, ircas = 0, iret = 0;
  kv::cascan(ntrans, kv::sp(0.2f), kv::sp(1.3f), mv, ircas, iret);
  if (given_up != nullptr) {
    *given_up = iret != 0;
    if (iret != 0) return 0.0;
  }
  EXPECT_EQ(iret, 0) << c.name;
  const auto& m = kv::memorx;
  double e = 0.0;
  for (int i = 1; i <= mv; ++i)
    e += m.pme(8, i) +
         (m.ime(4, i) == 0 ? m.pme(9, i) : m.pme(9, i) - kv::nucleon_mass_rounded_gev_widened);
  for (int k = 1; k <= 2; ++k) {
    e += (k == 1 && weighed ? 1.0 + is.t0 / kv::nucleon_mass_rounded_gev_widened : 1.0) *
         is.eps(k) * (is.anucl(k) - is.acas(k));
    if (is.acas(k) < 0.5) continue;
    const double m0 = kv::nucleon_mass_rounded_gev_widened * is.acas(k), mx = m0 + is.ucas(k);
    e += std::sqrt(dot(&is.pcas(1, k), &is.pcas(1, k)) + mx * mx) - m0;
  }
  return 1000.0 * (e - is.anucl(1) * is.t0);
}

// A nucleus on a nucleus, each eps booked as an energy of this frame. Nucleon-nucleon collisions
// between the two nuclei leave the wells without the well energy of their nucleons (about 60 MeV
// per reaction for 4He, 100 MeV for 12C when they did not): the mean within the 10 MeV of one
// event's balance.
TEST(CascadeEvents, NucleusNucleusEnergyBalance) {
  const ion_case cases[] = {{"4He+12C", 24, 200.0f, 4, 2, 6}, {"12C+12C", 25, 200.0f, 12, 6, 6}};
  for (const auto& c : cases) {
    const int events = 100;
    double sum = 0.0;
    for (int ev = 0; ev < events; ++ev) sum += ion_event_balance(c, 300 + ev, false);
    EXPECT_NEAR(sum / events, 0.0, 10.0) << c.name;
  }
}

// A nucleus on a nucleus at several energies, as four-vectors in the calculation frame. The
// projectile of A nucleons of mass m moves with gamma = 1 + t0 / m; what it loses in its own frame
// (the eps of each nucleon it lost, its residue's excitation) is a rest energy there and weighs
// gamma times as much here, and its residue moves with the mass of its ground state plus its
// excitation. Boosting the residue with its ground-state mass alone, or leaving the momentum its
// well takes in its own frame out, gives a mean that grows with gamma - 1 (+13 to +33 MeV per
// reaction at 200 and 400 MeV/u for 12C and 16O); the mean stays within the 10 MeV of one
// event's balance at every energy, and the spread of 12C+12C within 30 MeV (it was 30 to 65).
TEST(CascadeEvents, NucleusNucleusEnergyBalanceAtEveryEnergy) {
  const ion_case cases[] = {{"4He+12C", 24, 100.0f, 4, 2, 6},  {"4He+12C", 24, 400.0f, 4, 2, 6},
                            {"12C+12C", 25, 100.0f, 12, 6, 6}, {"12C+12C", 25, 200.0f, 12, 6, 6},
                            {"12C+12C", 25, 400.0f, 12, 6, 6}, {"16O+16O", 25, 200.0f, 16, 8, 8},
                            {"16O+16O", 25, 400.0f, 16, 8, 8}, {"12C+40Ca", 25, 400.0f, 12, 6, 20}};
  for (const auto& c : cases) {
    const int events = 100;
    double sum = 0.0, sum2 = 0.0;
    for (int ev = 0; ev < events; ++ev) {
      const double d = ion_event_balance(c, 500 + ev, true);
      sum += d;
      sum2 += d * d;
    }
    const double mean = sum / events,
                 spread = std::sqrt(std::fmax(0.0, sum2 / events - mean * mean));
    EXPECT_NEAR(mean, 0.0, 10.0) << c.name << " " << c.t_mev << " MeV/u";
    if (c.a == 12 && c.nuclid == 6) {
      EXPECT_LT(spread, 30.0) << c.name << " " << c.t_mev << " MeV/u";
    }
  }
}

// Heavier targets, as four-vectors in the calculation frame as above. The two nuclei's motion
// gives the energy of their Coulomb field to it on their way in, and their residues take it back
// as they fly apart. When they did not, these cascades lost about 6.7 MeV per reaction more (mean
// of the three -7.8 MeV against -1.1); each mean stays within the 10 MeV of one event's balance,
// and the mean of the three within 5 MeV (the spread of one event is about 25 MeV, so that mean
// has a standard error of about 1 MeV).
TEST(CascadeEvents, NucleusNucleusEnergyBalanceOnCalcium) {
  const ion_case cases[] = {{"12C+40Ca", 25, 100.0f, 12, 6, 20},
                            {"16O+40Ca", 25, 100.0f, 16, 8, 20},
                            {"16O+40Ca", 25, 200.0f, 16, 8, 20}};
  const int events = 200;
  double all = 0.0;
  for (const auto& c : cases) {
    double sum = 0.0;
    for (int ev = 0; ev < events; ++ev) sum += ion_event_balance(c, 700 + ev, true);
    EXPECT_NEAR(sum / events, 0.0, 10.0) << c.name << " " << c.t_mev << " MeV/u";
    all += sum / events;
  }
  EXPECT_NEAR(all / 3.0, 0.0, 5.0);
}

// Slow light ions on oxygen, as the fragments of a carbon beam meet them near the end of their
// range. Between collisions the nucleons move with their nuclei, so a pair of nucleons of the two
// nuclei meets once while the nuclei approach, and again only after a collision has changed their
// motion: the nucleon-nucleon collisions tried in an attempt stay a few times the number of
// pairs (most of them blocked at these energies). A pair found again at the instant it met, and
// blocked every time, made hundreds of thousands of them in one attempt. An attempt that
// excites the target closes its energy as at high energies; one that does not is tried again,
// and the reaction is given up after the cascade's limit of attempts.
TEST(CascadeEvents, SlowNucleiMeetEachPairOnce) {
  const ion_case cases[] = {{"3H+16O", 22, 8.0f, 3, 1, 8},
                            {"4He+16O", 24, 7.0f, 4, 2, 8},
                            {"12C+16O", 25, 8.0f, 12, 6, 8}};
  for (const auto& c : cases) {
    const int events = 20;
    double sum = 0.0;
    int finished = 0;
    for (int ev = 0; ev < events; ++ev) {
      bool given_up = false;
      const double d = ion_event_balance(c, 700 + ev, true, &given_up);
      const auto& is = kv::interaction_scalars;
      const double pairs = is.anucl(1) * is.anucl(2);
      EXPECT_LE(kv::cascade_work.ncolk(1), 4.0 * pairs)
          << c.name << " " << c.t_mev << " MeV/u, event " << ev;
      if (given_up) continue;
      sum += d;
      ++finished;
    }
    ASSERT_GT(finished, events / 4) << c.name << " " << c.t_mev << " MeV/u";
    EXPECT_NEAR(sum / finished, 0.0, 10.0) << c.name << " " << c.t_mev << " MeV/u";
  }
}

// One seeded p+12C cascade. Regression guard: the values were produced by this program's Release
// build; the Debug build of the tests must give the same bits.
TEST(CascadeEvents, SeededEventIsTheSameInEveryBuild) {
  reaction(2, 200.0f, 6);
  kv::init_ran(7);
  int32_t ntrans = 0, mv = 0, ircas = 0, iret = 0;
  kv::cascan(ntrans, kv::sp(0.2f), kv::sp(1.3f), mv, ircas, iret);
  const auto& is = kv::interaction_scalars;
  double sum_t = 0.0, sum_pz = 0.0;
  for (int i = 1; i <= mv; ++i) {
    sum_t += kv::memorx.pme(8, i);
    sum_pz += kv::memorx.pme(6, i);
  }
  EXPECT_EQ(iret, 0);
  EXPECT_EQ(mv, 2);
  EXPECT_EQ(ntrans, 20);
  EXPECT_EQ(is.acas(2), 11.0);
  EXPECT_EQ(is.ucas(2), 0x1.d0b28fb52d8fep-9);  // the hole energies less the residue's recoil
  EXPECT_EQ(sum_t, 0x1.83bc76041c3dcp-3);
  EXPECT_EQ(sum_pz, 0x1.4bac901422a73p-1);
  EXPECT_EQ(kv::rndmd(), 0x1.5cf33ep-4);  // the cascade drew the same number of random numbers
}

}  // namespace
