// Target choice, captures at rest, elastic scattering and the reaction hand-over with its
// inverse kinematics, in a water phantom set up once per process.
#include "transport/nuclear_events.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media/cross_sections.hpp"
#include "media/media_tables.hpp"
#include "media/molecule_analysis.hpp"
#include "phantom_run.hpp"
#include "recio/units.hpp"
#include "run/beam_parameters.hpp"
#include "run/file_units.hpp"
#include "run/history_blocks.hpp"
#include "run/interaction_scalars.hpp"
#include "run/particle_kinds.hpp"
#include "run/particles.hpp"
#include "run/secondary_particle_table.hpp"
#include "support/test_support.hpp"
#include "target_only_generator.hpp"
#include "transport/particle_tree.hpp"
#include "transport/tree/filing.hpp"

namespace {

auto& in = kv::secondary_particle_table;

void water() {
  static bool ready = false;
  if (ready) return;
  phantom::set_up(phantom::pencil_beam("JPART0 2\n", 150.0, 0, 0));
  // The whole-molecule analysis that APCORR runs during the set-up.
  kv::molecule_analysis(1);
  ready = true;
}

// |observed - expected| in standard errors of a fraction of n draws.
double pulls(long hits, long n, double p) {
  const double f = double(hits) / double(n);
  return std::fabs(f - p) / std::sqrt(p * (1.0 - p) / double(n));
}

// An end row S = 3 of kind jpart with end state kstate and energy t, its last step in medium 1.
void end_row(int32_t jpart, int32_t kstate, float t) {
  auto& tc = kv::tree_control;
  tc.line2 = 2;
  tc.nstran = 3;
  kv::track_store.itran(5, 2) = 1;
  kv::itree(1, 3) = jpart;
  kv::itree(7, 3) = kstate;
  kv::tree(4, 3) = 1.0f;
  kv::tree(5, 3) = 0.70710677f;
  kv::tree(6, 3) = 0.70710677f;
  kv::tree(7, 3) = t;
  kv::tree(8, 3) = 1.0f;
}

// In water the target is hydrogen or oxygen in proportion to atoms per cm3 times the total cross
// section; hydrogen is always a reaction and oxygen scatters elastically with sigma_el/sigma_tot.
TEST(Prepar, TargetAndElasticShareFollowTheCrossSections) {
  water();
  const auto& mt = kv::medium_tables;
  ASSERT_EQ(mt.nelemd(2, 1), 2);
  float tot[2], inel[2];
  double w[2];
  for (int k = 1; k <= 2; ++k) {
    const int32_t id = static_cast<int32_t>(mt.elmix(1, k, 1));
    kv::microd(2, 150.0f, id, tot[k - 1], inel[k - 1]);
    w[k - 1] = double(mt.elmix(2, k, 1)) * tot[k - 1];
  }
  const int h = mt.elmix(1, 1, 1) == 1.0f ? 0 : 1;
  const double p_h = w[h] / (w[0] + w[1]);
  const double p_el = double(tot[1 - h] - inel[1 - h]) / tot[1 - h];
  long on_h = 0, on_o = 0, elastic_o = 0, elastic_h = 0;
  const long n = 100000;
  for (long i = 0; i < n; ++i) {
    end_row(2, 0, 150.0f);
    kv::prepar();
    ASSERT_EQ(in.in_kstate, kv::itree(7, 3));
    if (in.in_nuclid == 1) {
      ++on_h;
      elastic_h += in.in_kstate == 1;
    } else {
      ASSERT_EQ(in.in_nuclid, 8);
      ++on_o;
      elastic_o += in.in_kstate == 1;
    }
  }
  EXPECT_EQ(in.in_jpart, 2);
  EXPECT_EQ(in.in_t, 150.0f);
  EXPECT_EQ(in.in_dir(2), 0.70710677f);
  EXPECT_EQ(elastic_h, 0);
  EXPECT_LT(pulls(on_h, n, p_h), 3.0) << on_h << " of " << n << ", expected " << p_h;
  EXPECT_LT(pulls(elastic_o, on_o, p_el), 3.0) << elastic_o << " of " << on_o << " vs " << p_el;
  // Physical orders of magnitude: the hydrogen share is a few tens of percent and oxygen
  // scatters elastically in a fraction well below one half at 150 MeV.
  EXPECT_GT(p_h, 0.05);
  EXPECT_LT(p_h, 0.3);
  EXPECT_GT(p_el, 0.05);
  EXPECT_LT(p_el, 0.5);
}

// Capture at rest in water (H2O): without APCORR the weights are atoms times Z, 2 x 1 against
// 1 x 8, so hydrogen takes 0.2; with APCORR hydrogen takes (1 - q) 13 / 8^2 x 2 / (8 + 2),
// 0.0040625 for pi- (q 0.9), 0.0121875 for K- (q 0.7), 0.040625 for an antiproton (q 0). A pi-
// or K- captured on hydrogen decays at rest; an antiproton reacts there.
TEST(Prepar, CaptureAtRestOnHydrogen) {
  water();
  const auto& mol = kv::molecule_tables;
  const int32_t h = mol.molkey(1);
  ASSERT_GT(h, 0);
  ASSERT_EQ(mol.natom(h, 1), 2);
  ASSERT_EQ(mol.natom(3 - h, 1), 1);
  const struct {
    int32_t jpart, apcorr;
    double p_h;
    int32_t state_on_h;
    long n;
  } cases[] = {{3, 0, 0.2, 6, 20000},
               {8, 1, 0.0121875, 6, 400000},
               {3, 1, 0.0040625, 6, 400000},
               {7, 1, 0.040625, 2, 100000}};
  for (const auto& c : cases) {
    kv::beam_parameters.apcorr = c.apcorr;
    long on_h = 0;
    for (long i = 0; i < c.n; ++i) {
      end_row(c.jpart, 2, 0.5f);
      kv::prepar();
      ASSERT_EQ(in.in_t, 1.0f);
      const int32_t expected = in.in_nuclid == 1 ? c.state_on_h : 2;
      ASSERT_EQ(kv::itree(7, 3), expected) << c.jpart;
      ASSERT_EQ(in.in_kstate, expected);
      on_h += in.in_nuclid == 1;
    }
    EXPECT_LT(pulls(on_h, c.n, c.p_h), 3.0)
        << "JPART " << c.jpart << " APCORR " << c.apcorr << ": " << on_h << " of " << c.n;
  }
  kv::beam_parameters.apcorr = 0;
}

// An ion on hydrogen scatters elastically with the elastic share of its total cross section, so
// that it is removed at its reaction cross section; a proton there always reacts (above).
TEST(Prepar, IonOnHydrogenScattersWithItsElasticShare) {
  water();
  const struct {
    int32_t jpart;
    float a, z, t;
  } cases[] = {{24, 4.0f, 2.0f, 200.0f}, {25, 12.0f, 6.0f, 290.0f}};
  for (const auto& c : cases) {
    kv::projectile_az.aproj = c.a;
    kv::projectile_az.zproj = c.z;
    float tot = 0.0f, inel = 0.0f;
    kv::microd(c.jpart, c.a * c.t, 1, tot, inel);
    ASSERT_GT(tot, inel) << c.jpart;
    const double p_el = double(tot - inel) / tot;
    long on_h = 0, elastic = 0;
    for (long i = 0; i < 40000; ++i) {
      end_row(c.jpart, 0, c.t);
      kv::tree(14, 3) = c.a;
      kv::tree(15, 3) = c.z;
      kv::prepar();
      if (in.in_nuclid != 1) continue;
      ++on_h;
      elastic += in.in_kstate == 1;
    }
    ASSERT_GT(on_h, 1000);
    EXPECT_LT(pulls(elastic, on_h, p_el), 3.0) << elastic << " of " << on_h << " vs " << p_el;
  }
}

// A hydrogen probability above 1 (a light partner) is held at 1, and a medium of three elements
// without molecule data gets no hydrogen capture; the others share by Z^(1/3) ln(0.57 Z).
TEST(Prepar, CaptureWeightsStayProbabilities) {
  water();
  auto& mt = kv::medium_tables;
  auto& mol = kv::molecule_tables;
  const auto saved_media = mt;
  const auto saved_molecules = mol;
  kv::beam_parameters.apcorr = 1;
  const int32_t h = mol.molkey(1), o = 3 - h;
  // H2He: (1 - 0) 13 / 2^2 x 2 / (1 x 2 + 2) = 1.625.
  mt.elmix(1, o, 1) = 2.0f;
  mt.elmix(4, o, 1) = 2.0f;
  for (int i = 0; i < 2000; ++i) {
    end_row(7, 2, 0.5f);
    kv::prepar();
    ASSERT_EQ(in.in_nuclid, 1);
  }
  // H, O and a third element, carbon, at oxygen's concentration; molsum 0.
  mt = saved_media;
  mt.nelemd(2, 1) = 3;
  for (int w = 1; w <= 8; ++w) mt.elmix(w, 3, 1) = mt.elmix(w, o, 1);
  mt.elmix(1, 3, 1) = 6.0f;
  mt.elmix(4, 3, 1) = 6.0f;
  mol.molsum(1) = 0;
  const double wo = std::cbrt(8.0) * std::log(0.57 * 8.0),
               wc = std::cbrt(6.0) * std::log(0.57 * 6.0);
  long on_c = 0;
  const long n = 20000;
  for (long i = 0; i < n; ++i) {
    end_row(3, 2, 0.5f);
    kv::prepar();
    ASSERT_NE(in.in_nuclid, 1);
    on_c += in.in_nuclid == 6;
  }
  EXPECT_LT(pulls(on_c, n, wc / (wo + wc)), 3.0);
  mt = saved_media;
  mol = saved_molecules;
  kv::beam_parameters.apcorr = 0;
}

// Stopped in vacuum there is no nucleus: pi- and K- decay at rest, an antiproton just stops.
TEST(Prepar, NoCaptureInVacuum) {
  water();
  const struct { int32_t jpart, state; } cases[] = {{3, 6}, {8, 6}, {7, 4}};
  for (const auto& c : cases) {
    end_row(c.jpart, 2, 0.5f);
    kv::track_store.itran(5, 2) = 1000;
    kv::prepar();
    EXPECT_EQ(kv::itree(7, 3), c.state) << c.jpart;
  }
}

// ---- Elastic scattering ---------------------------------------------------------------------

// Energy and both momentum components are conserved by the two-body solution, forwards and
// backwards, for light and heavy projectiles and targets (masses GeV).
TEST(ElasticTwoBody, ConservesEnergyAndMomentum) {
  const struct {
    double m, n, k, c;
  } cases[] = {{0.94, 11.28, 0.15, 0.98}, {0.94, 11.28, 0.005, -0.9}, {0.94, 11.28, 0.005, -1.0},
               {0.14, 15.04, 0.2, 0.3},   {0.94, 195.5, 1.0, -0.2},   {1.88, 0.94, 0.4, 0.9},
               {3.76, 0.94, 0.4, 0.97},   {0.94, 0.94, 0.3, 0.0},     {0.94, 0.94, 0.3, 0.6},
               {11.28, 15.04, 1.2, -0.5}, {0.495, 52.64, 0.05, 0.0}};
  for (const auto& c : cases) {
    const kv::elastic_kinematics r = kv::elastic_two_body(c.m, c.n, c.k, c.c);
    const double p = std::sqrt((2.0 * c.m + c.k) * c.k);
    const double e_in = c.k + c.m + c.n;
    const double e_out = r.e1 + std::sqrt(r.p2 * r.p2 + c.n * c.n);
    EXPECT_NEAR(e_out / e_in, 1.0, 1e-9) << c.m << " " << c.n << " " << c.c;
    EXPECT_NEAR((c.c * r.p1 + r.cr * r.p2) / p, 1.0, 1e-9) << c.m << " " << c.n << " " << c.c;
    // The recoil carries p - p1: its momentum is the third side of the triangle.
    const double side2 = p * p + r.p1 * r.p1 - 2.0 * p * r.p1 * c.c;
    EXPECT_NEAR((r.p2 * r.p2 - side2) / (p * p), 0.0, 1e-9) << c.m << " " << c.n << " " << c.c;
  }
}

struct vec3 {
  double x, y, z;
};
vec3 direction(float ct, float sf, float cf) {
  const double st = std::sqrt(std::fmax(0.0, 1.0 - double(ct) * ct));
  return {st * cf, st * sf, double(ct)};
}
double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Largest angle error of a direction whose polar cosine c relative to the beam is held in
// single precision (an error of a few 2^-24 in c), in radians.
double float_angle_error(double c) {
  const double dc = 2.4e-7;
  const double s = std::sqrt(std::fmax(0.0, 1.0 - c * c));
  return std::fmin(std::sqrt(2.0 * dc), dc / std::fmax(s, 1e-30));
}

void set_input(int32_t jpart, float t, int32_t nuclid) {
  in.in_jpart = jpart;
  in.in_t = t;
  in.in_nuclid = nuclid;
  in.in_dir(1) = 0.6f;
  in.in_dir(2) = 0.8f;
  in.in_dir(3) = 0.6f;
}

// Every event conserves energy and momentum (to the single precision of the products table) with
// the transport's masses of the projectile and of the recoiling nucleus, puts the target and the
// recoil in snu columns 1 and 2 and the projectile in spt row 1; the polar angle follows the
// diffraction law theta = theta0 sqrt(-ln u) (theta0 from the momentum with the model's rounded
// mass m), whose theta / theta0 has
// mean sqrt(pi) / 2 and variance 1 - pi / 4; backward events lose the energy that relativistic
// two-body kinematics gives for their angle.
TEST(Elscat, ConservationDiffractionAngleAndBackwardScattering) {
  water();
  const struct {
    int32_t jpart;
    float t;
    int32_t nuclid;
    double m;
    long n;
  } cases[] = {{2, 150.0f, 6, 0.94, 100000},
               {2, 5.0f, 6, 0.94, 20000},
               {3, 200.0f, 8, 0.14, 20000},
               {1, 50.0f, 82, 0.94, 20000}};
  for (const auto& c : cases) {
    double sum = 0.0, sum2 = 0.0;
    long backward = 0;
    for (long i = 0; i < c.n; ++i) {
      set_input(c.jpart, c.t, c.nuclid);
      kv::elscat();
      const auto& spt = in.spt;
      const auto& snu = in.snu;
      ASSERT_EQ(spt(5, 1), float(c.jpart));
      ASSERT_EQ(spt(6, 1), 1.0f);
      ASSERT_EQ(spt(5, 2), 0.0f);
      const double a = snu(1, 1);
      ASSERT_EQ(snu(1, 2), a);
      ASSERT_EQ(snu(2, 1), kv::element_table.znuc(c.nuclid));
      ASSERT_EQ(snu(4, 1), 1.0f);
      ASSERT_EQ(snu(4, 2), 1.0f);
      ASSERT_EQ(snu(4, 3), 0.0f);
      const double m = kv::kv_particle_mass_mev(c.jpart, 0, 0), t0 = c.t;
      const double n = kv::kv_particle_mass_mev(kv::kind_heavy_ion, static_cast<int>(snu(2, 1)),
                                                static_cast<int>(std::lround(a)));
      const double p0 = std::sqrt(t0 * (t0 + 2.0 * m));
      const double t1 = spt(4, 1);
      const double p1 = std::sqrt(t1 * (t1 + 2.0 * m));
      const vec3 d0 = direction(in.in_dir(1), in.in_dir(2), in.in_dir(3));
      const vec3 d1 = direction(spt(1, 1), spt(2, 1), spt(3, 1));
      const vec3 pr{snu(5, 2), snu(6, 2), snu(7, 2)};
      const double p2 = std::sqrt(dot(pr, pr));
      const double t2 = std::sqrt(p2 * p2 + n * n) - n;
      ASSERT_NEAR((t1 + t2) / t0, 1.0, 1e-5);
      const double c1 = std::fmax(-1.0, std::fmin(1.0, dot(d0, d1)));
      const double c2 = p2 > 0.0 ? dot(d0, pr) / p2 : 1.0;
      const double tol = 1e-5 * p0 + p1 * float_angle_error(c1) + p2 * float_angle_error(c2);
      ASSERT_NEAR(p1 * d1.x + pr.x, p0 * d0.x, tol);
      ASSERT_NEAR(p1 * d1.y + pr.y, p0 * d0.y, tol);
      ASSERT_NEAR(p1 * d1.z + pr.z, p0 * d0.z, tol);
      // The same energy from the momentum form of the two-body solution at this angle.
      const double etot = t0 + m + n;
      const double half = (etot * etot - p0 * p0 + m * m - n * n) / 2.0;
      const double den = etot * etot - p0 * p0 * c1 * c1;
      const double p1_expected =
          (half * p0 * c1 + etot * std::sqrt(half * half - m * m * den)) / den;
      ASSERT_NEAR(p1, p1_expected, 1e-4 * p0) << t0 << " " << c1;
      backward += c1 < 0.0;
      const double p_angle = std::sqrt(t0 * (t0 + 2000.0 * c.m));
      const double theta0 = 1.7320508 / (0.001 * p_angle * 7.098 * std::cbrt(a));
      const double x = std::acos(c1) / theta0;
      sum += x;
      sum2 += x * x;
    }
    if (c.t == 5.0f) {
      EXPECT_GT(backward, c.n / 20);
      continue;  // the angle is capped at pi at this momentum
    }
    const double mean = sum / c.n, var = sum2 / c.n - mean * mean;
    const double mean_expected = std::sqrt(kv::pi) / 2.0, var_expected = 1.0 - kv::pi / 4.0;
    EXPECT_NEAR(mean, mean_expected, 3.0 * std::sqrt(var_expected / c.n)) << c.jpart;
    // Standard error of the sample variance, (mu4 - sigma^4) / n, with the fourth central
    // moment mu4 = 2 - 3 pi^2 / 16 of this law.
    const double mu4 = 2.0 - 3.0 * kv::pi * kv::pi / 16.0;
    const double var_se = std::sqrt((mu4 - var_expected * var_expected) / c.n);
    EXPECT_NEAR(var, var_expected, 3.0 * var_se) << c.jpart;
  }
}

// A proton scattered straight back from carbon-12 keeps ((N - M) / (N + M))^2 of its energy in
// the non-relativistic limit: about 0.716 at 1 MeV.
TEST(ElasticTwoBody, BackwardProtonOnCarbonLosesEnergy) {
  const double m = 0.94, n = 11.28, k = 0.001;
  const kv::elastic_kinematics r = kv::elastic_two_body(m, n, k, -1.0);
  const double ratio = (r.e1 - m) / k;
  EXPECT_NEAR(ratio, std::pow((n - m) / (n + m), 2), 1e-3);
  EXPECT_NEAR(r.cr, 1.0, 1e-9);
}

// A projectile heavier than its target is limited to sin theta <= N / M: 0.50025 for a deuteron
// on hydrogen with the transport's masses; a heavy ion puts both nuclei into snu and nothing into
// spt.
TEST(Elscat, HeavyProjectiles) {
  water();
  const double limit = kv::kv_particle_mass_mev(2, 0, 0) / kv::kv_particle_mass_mev(21, 0, 0);
  for (int i = 0; i < 20000; ++i) {
    set_input(21, 10.0f, 1);
    kv::elscat();
    const vec3 d0 = direction(in.in_dir(1), in.in_dir(2), in.in_dir(3));
    const vec3 d1 = direction(in.spt(1, 1), in.spt(2, 1), in.spt(3, 1));
    const double c = dot(d0, d1);
    ASSERT_GT(c, 0.0);
    ASSERT_LE(std::sqrt(std::fmax(0.0, 1.0 - c * c)), limit + 1e-5);
    ASSERT_EQ(in.snu(1, 1), 1.0f);
  }
  kv::projectile_az.aproj = 12.0f;
  kv::projectile_az.zproj = 6.0f;
  for (int i = 0; i < 2000; ++i) {
    set_input(25, 100.0f, 8);
    kv::elscat();
    ASSERT_EQ(in.spt(5, 1), 0.0f);
    ASSERT_EQ(in.snu(1, 3), 12.0f);
    ASSERT_EQ(in.snu(2, 3), 6.0f);
    const double t0 = 1200.0, m = kv::kv_particle_mass_mev(kv::kind_heavy_ion, 6, 12);
    const double p0 = std::sqrt(t0 * (t0 + 2.0 * m));
    const vec3 d0 = direction(in.in_dir(1), in.in_dir(2), in.in_dir(3));
    const vec3 p1{in.snu(5, 3), in.snu(6, 3), in.snu(7, 3)};
    const vec3 p2{in.snu(5, 2), in.snu(6, 2), in.snu(7, 2)};
    const double m1 = std::sqrt(dot(p1, p1)), m2 = std::sqrt(dot(p2, p2));
    const double tol = 1e-5 * p0 + m1 * float_angle_error(dot(p1, d0) / m1) +
                       m2 * float_angle_error(m2 > 0.0 ? dot(p2, d0) / m2 : 1.0);
    ASSERT_NEAR(p1.x + p2.x, p0 * d0.x, tol);
    ASSERT_NEAR(p1.y + p2.y, p0 * d0.y, tol);
    ASSERT_NEAR(p1.z + p2.z, p0 * d0.z, tol);
  }
}

// An ion struck by a proton stays whole: an alpha on hydrogen leaves in spt row 1 and the proton
// in row 2, a 12C ion in snu column 2 and the proton in spt row 1; the two share the kinetic
// energy that came in and the momentum, with the transport's masses of the ion and of the
// proton (or deuteron): the ion's kinetic energy as the filing gives it from its momentum.
TEST(Elscat, IonOnHydrogenLeavesBothPartnersWhole) {
  water();
  const struct {
    int32_t jpart;
    float a, z, t;
  } cases[] = {{24, 4.0f, 2.0f, 100.0f}, {25, 12.0f, 6.0f, 290.0f}};
  for (const auto& c : cases) {
    kv::projectile_az.aproj = c.a;
    kv::projectile_az.zproj = c.z;
    const double mi =
        kv::kv_particle_mass_mev(kv::kind_heavy_ion, static_cast<int>(c.z), static_cast<int>(c.a));
    const double t0 = c.a * double(c.t), p0 = std::sqrt(t0 * (t0 + 2.0 * mi));
    for (int i = 0; i < 2000; ++i) {
      set_input(c.jpart, c.t, 1);
      kv::elscat();
      const bool heavy = c.jpart == kv::kind_heavy_ion;
      const int rp = heavy ? 1 : 2;
      // A deuterium target (one atom in ten thousand) recoils as a deuteron.
      ASSERT_TRUE(in.spt(5, rp) == 2.0f || in.spt(5, rp) == 21.0f);
      ASSERT_EQ(in.spt(5, heavy ? 2 : 3), 0.0f);
      const double mt = kv::kv_particle_mass_mev(static_cast<int>(in.spt(5, rp)), 0, 0);
      const double tp = in.spt(4, rp);
      const vec3 dp = direction(in.spt(1, rp), in.spt(2, rp), in.spt(3, rp));
      const double pp = std::sqrt(tp * (tp + 2.0 * mt));
      vec3 pion;
      double ti;
      if (heavy) {
        ASSERT_EQ(in.snu(1, 2), 12.0f);
        ASSERT_EQ(in.snu(2, 2), 6.0f);
        ASSERT_GT(in.snu(4, 2), 0.0f);
        pion = {in.snu(5, 2), in.snu(6, 2), in.snu(7, 2)};
        ti = std::sqrt(dot(pion, pion) + mi * mi) - mi;
        EXPECT_NEAR(ti,
                    12.0 * kv::residue_energy_per_nucleon(12.0f, 6.0f, in.snu(5, 2), in.snu(6, 2),
                                                          in.snu(7, 2)),
                    2e-6 * t0 + 0.05);
      } else {
        ASSERT_EQ(in.spt(5, 1), 24.0f);
        ASSERT_EQ(in.snu(4, 2), 0.0f);
        ti = in.spt(4, 1);
        const vec3 d = direction(in.spt(1, 1), in.spt(2, 1), in.spt(3, 1));
        const double pi = std::sqrt(ti * (ti + 2.0 * mi));
        pion = {pi * d.x, pi * d.y, pi * d.z};
      }
      ASSERT_GT(tp, 0.0);
      EXPECT_NEAR(ti + tp, t0, 2e-6 * t0 + 0.05);
      const vec3 d0 = direction(in.in_dir(1), in.in_dir(2), in.in_dir(3));
      const double tol = 2e-4 * p0 + pp * float_angle_error(dot(dp, d0));
      EXPECT_NEAR(pion.x + pp * dp.x, p0 * d0.x, tol);
      EXPECT_NEAR(pion.y + pp * dp.y, p0 * d0.y, tol);
      EXPECT_NEAR(pion.z + pp * dp.z, p0 * d0.z, tol);
    }
  }
}

TEST(ElscatDeathTest, KindThatNeverScatters) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        water();
        set_input(12, 10.0f, 8);
        kv::elscat();
      },
      testing::ExitedWithCode(70), "");
}

// ---- Reaction hand-over and inverse kinematics ----------------------------------------------

struct seen_event {
  int32_t jpart, nuclid, inverse;
  float t, dir[3], aproj, zproj;
};
seen_event seen;

// Records what the generator was given and returns the event in which nothing happens: the
// projectile flies on unchanged (spt row 1, kind 2 for a proton) and the target stays at rest
// (snu column 2, its A and Z from the projectile record in inverse kinematics).
void unchanged_event(int32_t& failed) {
  seen = {in.in_jpart,
          in.in_nuclid,
          kv::interaction_scalars.inverse_flag,
          in.in_t,
          {in.in_dir(1), in.in_dir(2), in.in_dir(3)},
          kv::projectile_az.aproj,
          kv::projectile_az.zproj};
  in.spt.fill(0.0f);
  in.snu.fill(0.0f);
  for (int a = 1; a <= 3; ++a) in.spt(a, 1) = in.in_dir(a);
  in.spt(4, 1) = in.in_t;
  in.spt(5, 1) = float(in.in_jpart);
  in.spt(6, 1) = 1.0f;
  in.snu(1, 1) = kv::projectile_az.aproj;
  in.snu(2, 1) = kv::projectile_az.zproj;
  in.snu(4, 1) = 2.0f;
  in.snu(1, 2) = kv::projectile_az.aproj;
  in.snu(2, 2) = kv::projectile_az.zproj;
  in.snu(4, 2) = 1.0f;
  failed = 0;
}

// An alpha of 100 MeV per nucleon on hydrogen reaches the generator as a proton of 100 MeV
// moving opposite to it onto helium; back in the laboratory the proton is at rest and the alpha
// moves on as it came in, with 400 MeV and the momentum sqrt(T (T + 2 M)) of its own mass M, and
// the input record again shows the alpha on hydrogen with a proton as target.
TEST(React, AlphaOnHydrogenInInverseKinematics) {
  water();
  kv::reaction_generator.generate = unchanged_event;
  set_input(24, 100.0f, 1);
  in.in_weight = 0.5f;
  in.in_kstate = 2;
  int32_t failed = 1;
  kv::react(failed);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(seen.jpart, 2);
  EXPECT_EQ(seen.nuclid, 2);
  EXPECT_EQ(seen.inverse, 1);
  EXPECT_EQ(seen.t, 100.0f);
  EXPECT_EQ(seen.dir[0], -0.6f);
  EXPECT_EQ(seen.dir[1], -0.8f);
  EXPECT_EQ(seen.dir[2], -0.6f);
  EXPECT_EQ(seen.aproj, 4.0f);
  EXPECT_EQ(seen.zproj, 2.0f);
  EXPECT_EQ(in.in_jpart, 24);
  EXPECT_EQ(in.in_nuclid, 1);
  EXPECT_EQ(in.in_dir(1), 0.6f);
  EXPECT_EQ(in.in_weight, 0.5f);
  EXPECT_EQ(in.snu(1, 1), 1.0f);
  EXPECT_EQ(in.snu(2, 1), 1.0f);
  EXPECT_NEAR(in.spt(4, 1), 0.0, 1e-3);
  const double m = kv::kv_particle_mass_mev(kv::kind_heavy_ion, 2, 4);
  const double p = std::sqrt(400.0 * (400.0 + 2.0 * m));
  const vec3 d0 = direction(0.6f, 0.8f, 0.6f);
  EXPECT_NEAR(in.snu(5, 2), p * d0.x, 1e-5 * p);
  EXPECT_NEAR(in.snu(6, 2), p * d0.y, 1e-5 * p);
  EXPECT_NEAR(in.snu(7, 2), p * d0.z, 1e-5 * p);
  EXPECT_NEAR(
      4.0f * kv::residue_energy_per_nucleon(4.0f, 2.0f, in.snu(5, 2), in.snu(6, 2), in.snu(7, 2)),
      400.0, 2e-3);
  kv::reaction_generator.generate = kv::genorx;
}

// No inversion for a deuteron on carbon or a proton on hydrogen; a given-up event returns at
// once, the input record still turned around.
TEST(React, WhatIsNotInverted) {
  water();
  kv::reaction_generator.generate = unchanged_event;
  const struct {
    int32_t jpart, nuclid;
    float aproj;
  } cases[] = {{21, 6, 2.0f}, {2, 1, 1.0f}};
  for (const auto& c : cases) {
    kv::projectile_az = {1.0f, 1.0f};
    set_input(c.jpart, 50.0f, c.nuclid);
    int32_t failed = 1;
    kv::react(failed);
    EXPECT_EQ(seen.inverse, 0);
    EXPECT_EQ(seen.jpart, c.jpart);
    EXPECT_EQ(seen.nuclid, c.nuclid);
    EXPECT_EQ(seen.aproj, c.aproj);
    EXPECT_EQ(in.spt(1, 1), 0.6f);  // not transformed
  }
  kv::reaction_generator.generate = nuclear_test::abandoned_event;
  set_input(23, 50.0f, 1);
  int32_t failed = 0;
  kv::react(failed);
  EXPECT_EQ(kv::qgsm_event_flags.event_abort, 1);
  EXPECT_EQ(in.in_jpart, 2);
  EXPECT_EQ(in.in_nuclid, 104);
  kv::reaction_generator.generate = kv::genorx;
}

// A heavy-ion row among the products of an inverse-kinematics event takes the isotope mass of
// the ion, and the boost the ion's own velocity: a carbon-11 ion of 100 MeV per nucleon, at rest
// in its own frame, moves in the laboratory with the 1100 MeV it came in with.
TEST(Labant, HeavyIonRowTakesTheIsotopeMass) {
  water();
  kv::projectile_az = {11.0f, 6.0f};
  set_input(2, 100.0f, 6);
  in.spt.fill(0.0f);
  in.snu.fill(0.0f);
  in.spt(1, 1) = 1.0f;
  in.spt(4, 1) = 0.0f;
  in.spt(5, 1) = 25.0f;
  in.spt(6, 1) = 1.0f;
  kv::labant();
  // The bare 11C nucleus: the atom less its six electrons.
  const double m = kv::kv_isotope_mass_mev(6, 11) - 6.0 * kv::electron_mass_u * kv::amu_mev;
  EXPECT_NEAR(in.spt(4, 1), 1100.0, 1e-5 * m);
  // It moves opposite to the proton of the generator's frame.
  const vec3 d = direction(in.spt(1, 1), in.spt(2, 1), in.spt(3, 1));
  const vec3 d0 = direction(0.6f, 0.8f, 0.6f);
  EXPECT_NEAR(dot(d, d0), -1.0, 1e-6);
}

// Energy (MeV) and momentum (MeV/c) of an event's products as the transport files them: each
// product's kinetic energy and the particle table's mass, each residue's energy from its
// momentum and the mass its ion is transported with (A free neutrons when neutral), and the
// excitation it carries.
void filed_four_momentum(double (&sum)[4]) {
  for (double& x : sum) x = 0.0;
  for (int i = 1; i <= kv::spt_rows && in.spt(5, i) > 0.0f; ++i) {
    const int jpart = static_cast<int>(in.spt(5, i));
    const double m = jpart == 12 ? 0.0 : kv::kv_particle_mass_mev(jpart, 0, 0);
    const double t = in.spt(4, i), p = std::sqrt(t * (t + 2.0 * m));
    const vec3 d = direction(in.spt(1, i), in.spt(2, i), in.spt(3, i));
    sum[0] += t + m;
    sum[1] += p * d.x;
    sum[2] += p * d.y;
    sum[3] += p * d.z;
  }
  for (int j = 2; j <= kv::snu_columns && in.snu(4, j) > 0.0f; ++j) {
    const int a = static_cast<int>(std::lround(in.snu(1, j)));
    const int z = static_cast<int>(std::lround(in.snu(2, j)));
    if (a < 1) continue;
    const double m = z == 0 ? a * kv::kv_particle_mass_mev(1, 0, 0)
                            : kv::kv_particle_mass_mev(kv::kind_heavy_ion, z, a);
    const double px = in.snu(5, j), py = in.snu(6, j), pz = in.snu(7, j);
    sum[0] += std::sqrt(px * px + py * py + pz * pz + m * m) + in.snu(3, j);
    sum[1] += px;
    sum[2] += py;
    sum[3] += pz;
  }
}

// Every reaction through react (the generator, for an ion on hydrogen its inverse kinematics
// and the boost back) hands on exactly the energy and momentum that came in, with the
// transport's masses: the projectile's kinetic energy and mass, the target nucleus at rest. The
// generator alone misses by several MeV per event (its rounded masses and binding), up to tens
// of MeV in nucleus-nucleus reactions.
TEST(React, EveryReactionClosesEnergyAndMomentum) {
  water();
  kv::reaction_generator.generate = kv::genorx;
  const struct {
    const char* name;
    int32_t jpart;
    float t;  // MeV, per nucleon for an ion
    int32_t nuclid;
    int a, z;  // the projectile's
    int events;
  } cases[] = {{"p+12C 400 MeV", 2, 400.0f, 6, 1, 1, 40},
               {"4He+12C 200 MeV/u", 24, 200.0f, 6, 4, 2, 30},
               {"12C+1H 400 MeV/u", 25, 400.0f, 1, 12, 6, 40},
               {"12C+12C 200 MeV/u", 25, 200.0f, 6, 12, 6, 15},
               {"16O+16O 400 MeV/u", 25, 400.0f, 8, 16, 8, 10}};
  for (const auto& c : cases) {
    long closed = 0;
    for (int ev = 0; ev < c.events; ++ev) {
      kv::projectile_az = {float(c.a), float(c.z)};
      set_input(c.jpart, c.t, c.nuclid);
      in.in_weight = 1.0f;
      in.in_kstate = 2;
      in.nspt2 = static_cast<int32_t>(kv::spt_rows);
      in.nsnu2 = static_cast<int32_t>(kv::snu_columns);
      int32_t failed = 0;
      kv::react(failed);
      if (failed != 0 || kv::qgsm_event_flags.event_abort != 0) continue;
      ++closed;
      const double m = c.jpart == kv::kind_heavy_ion
                           ? kv::kv_particle_mass_mev(kv::kind_heavy_ion, c.z, c.a)
                           : kv::kv_particle_mass_mev(c.jpart, 0, 0);
      const double t0 = c.a * double(c.t), p0 = std::sqrt(t0 * (t0 + 2.0 * m));
      const int ta = static_cast<int>(std::lround(in.snu(1, 1)));
      const int tz = static_cast<int>(std::lround(in.snu(2, 1)));
      const double mt = ta == 1 ? kv::kv_particle_mass_mev(2, 0, 0)
                                : kv::kv_particle_mass_mev(kv::kind_heavy_ion, tz, ta);
      const vec3 d0 = direction(0.6f, 0.8f, 0.6f);
      double after[4];
      filed_four_momentum(after);
      // The single precision of the products table: a few 1e-7 of each term.
      const double tol = 2e-6 * (t0 + m + mt);
      ASSERT_NEAR(after[0], t0 + m + mt, tol) << c.name << " event " << ev;
      ASSERT_NEAR(after[1], p0 * d0.x, tol) << c.name << " event " << ev;
      ASSERT_NEAR(after[2], p0 * d0.y, tol) << c.name << " event " << ev;
      ASSERT_NEAR(after[3], p0 * d0.z, tol) << c.name << " event " << ev;
      for (int i = 1; i <= kv::spt_rows && in.spt(5, i) > 0.0f; ++i) ASSERT_GE(in.spt(4, i), 0.0f);
    }
    EXPECT_GE(closed, c.events / 2) << c.name;
  }
}

// Two products (a proton and a neutron) closed on an initial state of invariant mass W and
// momentum P end with their total four-momentum (W^2 + P^2)^(1/2), P and, in their
// centre-of-mass frame, the two-body momentum
// p* = ((W^2 - (m1 + m2)^2) (W^2 - (m1 - m2)^2))^(1/2) / (2 W), whatever they carried before.
TEST(CloseReaction, TwoProductsTakeTheTwoBodyMomentumOfTheInitialState) {
  water();
  const double mp = kv::kv_particle_mass_mev(2, 0, 0), mn = kv::kv_particle_mass_mev(1, 0, 0);
  const struct {
    double w, pz;  // MeV, MeV/c of the initial state
    float t1, t2;  // kinetic energies the products come with
    float c1, c2;  // their polar cosines
  } cases[] = {{2000.0, 0.0, 50.0f, 80.0f, 0.3f, -0.3f},
               {1900.0, 600.0, 300.0f, 10.0f, 0.9f, -0.2f},
               {2500.0, 2000.0, 900.0f, 400.0f, 0.5f, 0.95f}};
  for (const auto& c : cases) {
    in.spt.fill(0.0f);
    in.snu.fill(0.0f);
    const float row[2][5] = {{c.c1, 0.0f, 1.0f, c.t1, 2.0f}, {c.c2, 0.0f, -1.0f, c.t2, 1.0f}};
    for (int r = 0; r < 2; ++r) {
      for (int k = 0; k < 5; ++k) in.spt(k + 1, r + 1) = row[r][k];
      in.spt(6, r + 1) = 1.0f;
    }
    const double before[4] = {std::sqrt(c.w * c.w + c.pz * c.pz), 0.0, 0.0, c.pz};
    kv::close_reaction(before);
    EXPECT_EQ(kv::reaction_closure.closed, 1);
    double after[4];
    filed_four_momentum(after);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(after[k], before[k], 2e-6 * before[0]);
    // The proton's momentum in the centre-of-mass frame.
    const double t1 = in.spt(4, 1), p1 = std::sqrt(t1 * (t1 + 2.0 * mp));
    const vec3 d1 = direction(in.spt(1, 1), in.spt(2, 1), in.spt(3, 1));
    const double v[4] = {t1 + mp, p1 * d1.x, p1 * d1.y, p1 * d1.z};
    double star[4];
    kv::boost_to_rest_frame(before, v, star);
    const double w2 = c.w * c.w;
    const double expected =
        std::sqrt((w2 - (mp + mn) * (mp + mn)) * (w2 - (mp - mn) * (mp - mn))) / (2.0 * c.w);
    EXPECT_NEAR(std::sqrt(star[1] * star[1] + star[2] * star[2] + star[3] * star[3]), expected,
                1e-5 * c.w);
  }
}

// Products whose masses alone exceed what they must carry, or a single product that cannot
// change its momentum alone, are left exactly as they were and counted; nothing turns into a
// NaN or a negative kinetic energy.
TEST(CloseReaction, ProductsThatCannotAbsorbTheDifferenceAreLeftAsTheyWere) {
  water();
  const double mp = kv::kv_particle_mass_mev(2, 0, 0), mn = kv::kv_particle_mass_mev(1, 0, 0);
  const struct {
    const char* name;
    int rows;
    double e, pz;  // the initial state
  } cases[] = {{"below the two masses", 2, mp + mn - 5.0, 0.0},
               {"at rest with more momentum than energy", 2, 2500.0, 2600.0},
               {"one product", 1, mp + 30.0, 10.0}};
  for (const auto& c : cases) {
    in.spt.fill(0.0f);
    in.snu.fill(0.0f);
    in.spt(1, 1) = 0.5f;
    in.spt(3, 1) = 1.0f;
    in.spt(4, 1) = 40.0f;
    in.spt(5, 1) = 2.0f;
    in.spt(6, 1) = 1.0f;
    if (c.rows == 2) {
      in.spt(1, 2) = -0.5f;
      in.spt(3, 2) = 1.0f;
      in.spt(4, 2) = 20.0f;
      in.spt(5, 2) = 1.0f;
      in.spt(6, 2) = 1.0f;
    }
    const auto spt = in.spt;
    const int64_t open = kv::reaction_closure.unclosable;
    const double before[4] = {c.e, 0.0, 0.0, c.pz};
    kv::close_reaction(before);
    EXPECT_EQ(kv::reaction_closure.closed, 0) << c.name;
    EXPECT_EQ(kv::reaction_closure.unclosable, open + 1) << c.name;
    for (int r = 1; r <= 2; ++r)
      for (int k = 1; k <= 6; ++k) EXPECT_EQ(in.spt(k, r), spt(k, r)) << c.name;
  }
}

// A boost into the rest frame of a system followed by the boost with the opposite momentum
// returns the four-vector; the system itself comes to rest with its invariant mass; the mass
// of the transformed vector is unchanged.
TEST(Lorenz, RoundTripAndInvariants) {
  const struct {
    double sys[4], v[4];
  } cases[] = {{{1040.0, 100.0, -200.0, 400.0}, {950.0, 10.0, 20.0, -300.0}},
               {{20000.0, 0.0, 0.0, 19900.0}, {3760.0, 0.0, 0.0, 0.0}},
               {{940.5, 1.0, 0.0, 9.0}, {140.0 + 5.0, 30.0, -20.0, 5.0}},
               {{5000.0, -3000.0, 2500.0, 1000.0}, {0.511, 0.0, 0.0, 0.0}}};
  for (const auto& c : cases) {
    double out[4], back[4], rest[4];
    kv::boost_to_rest_frame(c.sys, c.v, out);
    const double inverse[4] = {c.sys[0], -c.sys[1], -c.sys[2], -c.sys[3]};
    kv::boost_to_rest_frame(inverse, out, back);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], c.v[k], 1e-12 * c.v[0]) << k;
    const auto mass2 = [](const double(&a)[4]) {
      return a[0] * a[0] - a[1] * a[1] - a[2] * a[2] - a[3] * a[3];
    };
    EXPECT_NEAR(mass2(out), mass2(c.v), 1e-9 * c.v[0] * c.v[0]);
    kv::boost_to_rest_frame(c.sys, c.sys, rest);
    EXPECT_NEAR(rest[0], std::sqrt(mass2(c.sys)), 1e-9 * c.sys[0]);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(rest[k], 0.0, 1e-9 * c.sys[0]);
  }
  float e = 1040.0f, px = 0.0f, py = 0.0f, pz = 444.97191f, ve = 1040.0f, vx = 0.0f, vy = 0.0f,
        vz = 444.97191f, oe, ox, oy, oz;
  kv::lorenz(e, px, py, pz, ve, vx, vy, vz, oe, ox, oy, oz);
  EXPECT_NEAR(oe, 940.0f, 1e-3f);
  EXPECT_NEAR(oz, 0.0f, 1e-3f);
}

// momsfe gives a four-vector of the mass it was given, with the momentum along the direction;
// prilor lists a four-vector with its momentum, mass and kinetic energy (5, 0, 3, 0: mass 4,
// kinetic energy 1).
TEST(Momsfe, FourVectorOfTheDirectionAndPrilorListsIt) {
  struct dir_case {
    float ct, sf, cf, t, m;
  };
  for (const dir_case c :
       {dir_case{1.0f, 0.0f, 1.0f, 100.0f, 940.0f}, dir_case{0.6f, 0.6f, 0.8f, 50.0f, 140.0f},
        dir_case{-0.28f, -1.0f, 0.0f, 3000.0f, 3760.0f}}) {
    float e, p, px, py, pz;
    kv::momsfe(c.ct, c.sf, c.cf, c.t, c.m, e, p, px, py, pz);
    EXPECT_FLOAT_EQ(e, c.t + c.m);
    EXPECT_NEAR(e * e - p * p, c.m * c.m, 2e-6 * e * e);
    EXPECT_NEAR(std::sqrt(px * px + py * py + pz * pz), p, 1e-6f * p);
    EXPECT_NEAR(pz, c.ct * p, 1e-6f * p);
    const float st = std::sqrt(1.0f - c.ct * c.ct);
    EXPECT_NEAR(px, c.cf * st * p, 1e-6f * p);
    EXPECT_NEAR(py, c.sf * st * p, 1e-6f * p);
  }
  kvtest::temp_dir dir("prilor");
  const std::string file = (dir / "listing").string();
  ASSERT_TRUE(kv::recio::open_unit(kv::unit_star_listing, file).ok());
  kv::prilor(5.0f, 0.0f, 3.0f, 0.0f);
  kv::recio::close_unit(kv::unit_star_listing);
  EXPECT_EQ(kvtest::read_file(file),
            " E, Px, Py, Pz:  0.50000E+01 0.00000E+00 0.30000E+01 0.00000E+00\n"
            " P2, P, RM, T :  0.90000E+01 0.30000E+01 0.40000E+01 0.10000E+01\n");
}

}  // namespace
