// Response models: ICRP factors, alanine efficiency, displacement damage, neutron kerma,
// microdosimetry, the step trace and the user hooks.
#include "scoring/response/response_models.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "media/eloss_water.hpp"
#include "media/media_setup.hpp"
#include "media/table_lookups.hpp"
#include "run/beam_parameters.hpp"
#include "transport/generator_parameters.hpp"

namespace {

// The tests call the response functions directly with particles, energies and media indices, and
// compare the results with tabulated numbers, limits and closed formulas. This helper zeroes a
// record and lets kv_particle_init fill it, with z and a needed only where the particle code does
// not fix them. Tests of messages capture the output streams around the calls, and the
// microdosimetry tests go from raw table entries through interpolation to derived means. The trace
// tests write to temporary files and read them back.
kv::particle_record particle(int jpart, int z = 0, int a = 0) {
  kv::particle_record p{};
  kv::kv_particle_init(jpart, z, a, p);
  return p;
}

// ICRP Publication 60 Q(L), L in keV/um (the model takes MeV/cm).
TEST(ResponseModels, QualityFactorFollowsIcrp60) {
  // The rows sit on and just beside the limits at 10 and 100 keV/um, where a wrong comparison
  // would show. A negative value gives 0, while a value of exactly 0 gives 1.
  const struct {
    double kev_um, q, tol;
  } rows[] = {{-1.0, 0.0, 0.0},     {0.0, 1.0, 0.0},     {9.99, 1.0, 0.0},
              {10.0, 1.0, 1e-12},   {50.0, 13.8, 1e-12}, {100.0, 29.8, 1e-12},
              {100.01, 30.0, 0.01}, {200.0, 21.2, 0.02}, {1000.0, 9.49, 0.005}};
  // One keV/um is 10 MeV/cm, so the row for 50 keV/um calls the model with 500.
  for (const auto& r : rows) EXPECT_NEAR(kv::kv_icrp_q(10.0 * r.kev_um), r.q, r.tol) << r.kev_um;
}

// ICRP Publication 103 neutron weighting function.
TEST(ResponseModels, NeutronWeightingFollowsIcrp103AndIsContinuous) {
  const struct {
    double e, wr, tol;
  } rows[] = {{2.53e-8, 2.5, 0.005},
              {1.0, 20.7, 0.01},
              {14.0, 7.67, 0.01},
              {1000.0, 2.84, 0.005},
              {-1.0, 0.0, 0.0}};
  for (const auto& r : rows) EXPECT_NEAR(kv::kv_wr_neutron(r.e), r.wr, r.tol) << r.e;
  // The formula changes at these two energies. Each is approached from both sides at a relative
  // distance of 1e-12, so a gap above 0.01 between the pieces fails.
  for (double edge : {1.0, 50.0}) {
    EXPECT_NEAR(kv::kv_wr_neutron(edge * (1.0 - 1e-12)), kv::kv_wr_neutron(edge * (1.0 + 1e-12)),
                0.01)
        << edge;
  }
}

TEST(ResponseModels, RadiationWeightingPerParticleClass) {
  // The neutron row takes its expected value from kv_wr_neutron itself, so it checks that neutrons
  // are sent there, not the number. Only the carbon ion needs z and a. The last three rows must
  // give 0 and not a default of 1.
  const struct {
    int jpart, z, a;
    double e, wr;
  } rows[] = {
      {2, 0, 0, 100.0, 2.0},                   // proton
      {1, 0, 0, 1.0, kv::kv_wr_neutron(1.0)},  // neutron
      {24, 0, 0, 100.0, 20.0},                 // alpha
      {25, 6, 12, 100.0, 20.0},                // carbon ion
      {7, 0, 0, 100.0, 20.0},                  // antiproton
      {3, 0, 0, 100.0, 2.0},
      {4, 0, 0, 100.0, 2.0},  // charged pions
      {13, 0, 0, 1.0, 1.0},
      {14, 0, 0, 1.0, 1.0},
      {15, 0, 0, 1.0, 1.0},
      {16, 0, 0, 1.0, 1.0},
      {12, 0, 0, 1.0, 1.0},  // photon: 1 as in ICRP Publication 103
      {5, 0, 0, 1.0, 0.0},
      {9, 0, 0, 1.0, 0.0},
      {17, 0, 0, 1.0, 0.0},  // pi0, K+, neutrino
  };
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(kv::kv_icrp_wr(r.e, particle(r.jpart, r.z, r.a)), r.wr) << r.jpart;
  }
}

TEST(ResponseModels, AlanineEfficiency) {
  // Capture starts before the first kv_alanine call, because the notice may appear once for the
  // whole run of rows.
  testing::internal::CaptureStdout();
  // Expected values: the polynomial of the model's coefficients at b = log10(E/A) = 0, 1, 2.
  const struct {
    // The energy is the particle's total: carbon at 12, 120 and 1200 MeV has E/A of 1, 10 and 100,
    // hence b = 0, 1 and 2. A tolerance of 0 marks fixed results, such as the floor of 0.3 and the
    // cap of 1.
    int jpart, z, a;
    double e, eta, tol;
  } rows[] = {
      {2, 0, 0, 1.0, 0.77345, 1e-5},      {2, 0, 0, 10.0, 0.97055, 1e-5},
      {25, 6, 12, 12.0, 0.30764, 1e-5},   {25, 6, 12, 120.0, 0.49975, 1e-5},
      {25, 6, 12, 1200.0, 0.84809, 1e-5}, {2, 0, 0, 0.01, 0.3, 0.0},  // far below the table
      {25, 6, 12, 12000.0, 1.0, 0.0},     {2, 0, 0, 5000.0, 1.0, 0.0},
      {25, 8, 16, 160.0, 1.0, 0.0},       {1, 0, 0, 10.0, 1.0, 1e-12},  // beyond |Z| 6; neutron
      {12, 0, 0, 10.0, 1.0, 0.0},         {2, 0, 0, 0.0, 1.0, 0.0},     // photon; no energy
  };
  for (const auto& r : rows) {
    EXPECT_NEAR(kv::kv_alanine(particle(r.jpart, r.z, r.a), r.e), r.eta, r.tol) << r.e;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // The first and last positions agree when the text occurs no more than once; the next two checks
  // require that the notice was printed.
  EXPECT_EQ(out.find("Congratulations!"), out.rfind("Congratulations!")) << "notice once";
  EXPECT_NE(out.find("Hansen & Olsen"), std::string::npos);
  EXPECT_NE(out.find("cite the publication"), std::string::npos);
}

// The displacement-damage compilation's values at the energies the model documents.
TEST(ResponseModels, DisplacementDamageAtDocumentedEnergies) {
  // Each tolerance is half a unit in the last digit of the listed value: 1.05 allows 0.005 and
  // 0.579 allows 0.0005.
  const struct {
    int cls;
    double e, d, tol;
  } rows[] = {{1, 1e-6, 1.59e-4, 0.005e-4}, {1, 1.0, 1.05, 0.005},      {1, 10.0, 1.77, 0.005},
              {1, 100.0, 1.17, 0.005},      {1, 1000.0, 0.579, 0.0005}, {2, 1.0, 31.3, 0.05},
              {2, 10.0, 3.87, 0.005},       {2, 100.0, 1.28, 0.005},    {2, 1000.0, 0.686, 0.0005},
              {3, 100.0, 0.721, 0.0005},    {4, 1000.0, 0.524, 0.0005}, {5, 1000.0, 0.524, 0.0005}};
  for (const auto& r : rows) {
    EXPECT_NEAR(kv::kv_niel(r.cls, r.e), r.d, r.tol) << r.cls << " " << r.e;
    const double e = r.e;
    const int32_t cls = r.cls;
    // This entry takes energy first and class second, the reverse of kv_niel, and must return the
    // identical number.
    EXPECT_EQ(kv::kv_niel_f(e, cls), kv::kv_niel(r.cls, r.e));
  }
  // Outside the tables the end values hold.
  EXPECT_NEAR(kv::kv_niel(1, 1e-12) / kv::kv_niel(1, 1.025e-10), 1.0, 1e-9);
  // Dividing by the value at the end of the table turns the tolerance into a relative one,
  // whatever the size of the damage value.
  EXPECT_NEAR(kv::kv_niel(2, 1e5) / kv::kv_niel(2, 9005.0), 1.0, 1e-9);
}

TEST(ResponseModels, DisplacementDamageWithoutTableOrEnergyIsZero) {
  // Both streams are captured and joined, so the check holds whichever one carries the warning.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(kv::kv_niel(8, 100.0), 0.0);  // kaon
  EXPECT_EQ(kv::kv_niel(12, 0.0), 0.0);   // photon step without energy
  EXPECT_EQ(kv::kv_niel(1, 0.0), 0.0);    // tabulated class, no energy: warned once
  // A second call without energy for a tabulated class must return 0 silently, or the warning
  // would be found twice.
  EXPECT_EQ(kv::kv_niel(2, -1.0), 0.0);
  const std::string text =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  const auto first = text.find("negative or zero energy");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(first, text.rfind("negative or zero energy"));
}

TEST(ResponseModels, NeutronKermaAtDocumentedNodes) {
  const double energies[4] = {1.1e-5, 20.0, 100.0, 150.0};
  const double documented[7][4] = {{1.52e-3, 7.32, 10.0, 13.9}, {2.89e-2, 2.49, 7.19, 10.3},
                                   {1.28e-3, 5.17, 8.42, 11.6}, {1.48e-3, 6.83, 9.63, 12.6},
                                   {1.48e-3, 7.08, 9.84, 13.3}, {1.47e-3, 7.21, 9.93, 13.5},
                                   {1.46e-4, 7.16, 9.81, 12.6}};
  // Media count from 1 and table rows from 0, hence m - 1. For m = 1 at 20 MeV the expected kerma
  // is 7.32 * 1e-11.
  for (int8_t m = 1; m <= 7; ++m) {
    for (int k = 0; k < 4; ++k) {
      const double want = documented[m - 1][k] * 1e-11;
      // The medium is cast for the message because an int8_t is streamed as a character.
      EXPECT_NEAR(kv::kv_nkerma(m, energies[k]), want, 1e-6 * want) << int(m) << " " << k;
    }
    // Clamped at the grid's ends.
    EXPECT_EQ(kv::kv_nkerma(m, 1e-9), kv::kv_nkerma(m, 1.1e-5));
    EXPECT_EQ(kv::kv_nkerma(m, 500.0), kv::kv_nkerma(m, 150.0));
  }
  // The indices just outside 1 to 7 must give 0 instead of reading a neighbouring row.
  EXPECT_EQ(kv::kv_nkerma(0, 1.0), 0.0);
  EXPECT_EQ(kv::kv_nkerma(8, 1.0), 0.0);
}

TEST(Microdosimetry, DocumentedRowsAreInTheTable) {
  const struct {
    int z;
    int i;
    double v[4][3];
  } rows[] = {
      {1,
       0,
       {{1.75, 0, 1.2174},
        {0.2212, 1.067, 3.2861},
        {0.05856, 149.1, 6.5272},
        {0.01906, 1596.9, 12.429}}},
      {6,
       3,
       {{0.4233, 7.12, 1.2468},
        {0.08089, 141, 4.5244},
        {0.01316, 1817.4, 32.098},
        {0.00319, 18805, 70}}},
      {8,
       8,
       {{0.703, 0, 1.193}, {0.145, 49.39, 2.6967}, {0.03095, 679.8, 8.796}, {0.00312, 8020, 70.9}}},
  };
  // The listed values cover four of the table's site diameters; these are their column numbers.
  const int dj[4] = {0, 3, 6, 9};
  for (const auto& r : rows) {
    for (int k = 0; k < 4; ++k) {
      for (int q = 0; q < 3; ++q) {
        // The literals are narrowed to float because the comparison is exact: 1.2174 as a double
        // differs from its single precision value.
        EXPECT_EQ(kv::_moca_table_value(r.z - 1, r.i, dj[k], q), float(r.v[k][q]))
            << r.z << " " << r.i << " " << k << " " << q;
      }
    }
  }
  EXPECT_EQ(kv::_moca_table_value(2, 4, 5, 3), 0.16f);  // ud at 2 MeV, 50 nm
  // The highest indices must reach the last entry: 8 * 9 * 10 * 3 = 2160 values, numbered from 0,
  // end at 2159.
  EXPECT_EQ(kv::_moca_index(7, 8, 9, 2), 2159);
}

TEST(Microdosimetry, RefusesArgumentsOutsideTheModel) {
  // Each row breaks one limit: z from 1 to 8, energy from 0.3 to 20, diameter from 1 to 1000. NAN
  // compares false with every number, so a test for too small or too large alone would let it
  // through.
  const struct {
    uint32_t z;
    double e, d;
  } rows[] = {{9, 1.0, 100.0},  {0, 1.0, 100.0}, {1, 0.29, 100.0}, {1, 20.01, 100.0},
              {1, 1.0, 1001.0}, {1, 1.0, 0.99},  {1, NAN, 100.0}};
  for (const auto& r : rows) {
    kv::moca_record out;
    // Filling some fields with 7 first shows that a refused call clears the record and does not
    // merely leave it alone.
    out.w = out.yF = out.C = 7.0;
    EXPECT_EQ(kv::kv_moca(r.z, out, r.e, r.d), 0) << r.z << " " << r.e << " " << r.d;
    // The loop reads ten doubles starting at w, so w has to stay the first of ten adjacent double
    // fields in moca_record.
    const double* v = &out.w;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(v[k], 0.0) << k;
  }
}

TEST(Microdosimetry, EdgesOfTheRangeAndNodeValues) {
  for (uint32_t z = 1; z <= 8; ++z) {
    for (double e : {0.3, 1.0, 7.0, 20.0}) {
      // Starts above any possible share so that the smallest site passes, and is reset for each
      // energy because shares are compared only between diameters.
      double last_ud = 2.0;
      for (double d : {1.0, 3.0, 10.0, 70.0, 500.0, 1000.0}) {
        kv::moca_record r;
        ASSERT_EQ(kv::kv_moca(z, r, e, d), 1);
        const double* v = &r.w;
        for (int k = 0; k < 10; ++k) ASSERT_TRUE(std::isfinite(v[k])) << z << e << d << k;
        EXPECT_GE(r.ji, 1.0);
        EXPECT_GT(r.yD, 0.0);
        EXPECT_LT(r.ud, last_ud) << "a larger site takes a smaller share of delta dose";
        last_ud = r.ud;
      }
    }
  }
  // At a node the interpolation returns the node's values.
  kv::moca_record r;
  // This is the node behind the carbon row 0.00319, 18805, 70 in the table test above, so jd must
  // come back as 70 without any interpolation error beyond rounding.
  ASSERT_EQ(kv::kv_moca(6, r, 1.0, 1000.0), 1);
  EXPECT_NEAR(r.jd, 70.0, 1e-4);
  EXPECT_NEAR(r.ud, 0.003, 1e-9);
  EXPECT_NEAR(r.w, 33.6, 1e-5);
  // ji of a Fermi distribution with a b = 60 (a = 0.00319, b = 18805): the Sommerfeld
  // expansion of its moments gives (2b/3)(1 + pi^2 s^2)/(1 + pi^2 s^2/3), s = 1/(a b).
  const double s = 1.0 / (0.00319f * 18805.0), pi2 = M_PI * M_PI;
  // With s about 1/60 the correction is small: 2b/3 is about 12537 and ji about 12560.
  EXPECT_NEAR(r.ji / (2.0 * 18805.0 / 3.0 * (1.0 + pi2 * s * s) / (1.0 + pi2 * s * s / 3.0)), 1.0,
              2e-4);
  // Frequency mean of the mixture and the mean-chord relation of a sphere (lbar = 2D/3).
  EXPECT_NEAR(r.jF, 1.0 / ((1.0 - r.ud) / r.ji + r.ud / r.jd), 1e-9 * r.jF);
  EXPECT_NEAR(r.yF, r.w * r.jF / (2.0 * 1000.0 / 3.0), 1e-9 * r.yF);
}

TEST(Microdosimetry, EffectiveChargeOfCarbon) {
  const struct { double e, zeff; } rows[] = {{1.0, 4.95}, {10.0, 5.98}, {100.0, 6.00}};
  for (const auto& r : rows) EXPECT_NEAR(kv::kv_moca_zeff(r.e, 6.0), r.zeff, 0.006) << r.e;
}

// Proton LET of the model against the electronic stopping power of protons in liquid water
// of NIST PSTAR (ICRU Report 49): 260.8 and 45.67 MeV cm2/g at 1 and 10 MeV.
TEST(Microdosimetry, ProtonLetAgreesWithPublishedStoppingPowers) {
  // At a density of 1 g/cm3, 260.8 MeV cm2/g is 260.8 MeV/cm, or 26.08 keV/um.
  const struct { double e, pstar_kev_um; } rows[] = {{1.0, 26.08}, {10.0, 4.567}};
  for (const auto& r : rows) {
    kv::moca_record m;
    ASSERT_EQ(kv::kv_moca(1, m, r.e, 100.0), 1);
    EXPECT_NEAR(m.LET / r.pstar_kev_um, 1.0, 0.03) << r.e;
  }
  // Regression guard, not a published reference: the program's own proton stopping power in
  // water between the published points.
  elosstest::make_water();
  kv::inlevr();
  // This is a namespace-level variable that the test does not restore, so the setting can outlive
  // the test.
  kv::projectile_az = {12.0f, 6.0f};
  kv::calmac(0);
  kv::roptpr(0);
  for (double e : {1.0, 2.0, 5.0, 10.0, 20.0}) {
    kv::moca_record m;
    ASSERT_EQ(kv::kv_moca(1, m, e, 100.0), 1);
    const double own = 0.1 * kv::kv_mdedx_wrap(e, 2, 1, 1, 1);  // keV/um at 1 g/cm3
    EXPECT_NEAR(m.LET / own, 1.0, 0.03) << e;
  }
}

// A bicubic polynomial is reproduced exactly from its corner values and derivatives.
TEST(Microdosimetry, BicubicCellReproducesABicubicPolynomial) {
  double c[16];
  // No coefficient of this series is zero, so each of the sixteen terms takes part and a lost one
  // is noticed.
  for (int k = 0; k < 16; ++k) c[k] = 0.37 * k - 1.9 + 0.05 * k * k;
  // Unequal widths reveal a mix-up of the two directions, which equal ones would hide.
  const double d1 = 3.0, d2 = 0.5;  // cell widths
  // p(x1, x2) with t = x1/d1, u = x2/d2; derivatives in x1, x2.
  auto p = [&](double t, double u, int dt, int du) {
    double v = 0.0;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        // Terms of lower power than the derivative vanish. Skipping them also avoids a negative
        // power at t = 0 or u = 0, where zero times infinity would spoil the sum.
        if (i < dt || j < du) continue;
        double f = c[4 * i + j];
        for (int k = 0; k < dt; ++k) f *= (i - k);
        for (int k = 0; k < du; ++k) f *= (j - k);
        v += f * std::pow(t, i - dt) * std::pow(u, j - du);
      }
    }
    // By the chain rule each derivative in x1 costs a factor 1/d1, and each in x2 a factor 1/d2.
    return v / std::pow(d1, dt) / std::pow(d2, du);
  };
  // The corners run around the cell as (0,0), (1,0), (1,1), (0,1), and all four input arrays must
  // follow this order.
  const double ct[4] = {0, 1, 1, 0}, cu[4] = {0, 0, 1, 1};
  double y[4], y1[4], y2[4], y12[4], got[16];
  for (int k = 0; k < 4; ++k) {
    y[k] = p(ct[k], cu[k], 0, 0);
    y1[k] = p(ct[k], cu[k], 1, 0);
    y2[k] = p(ct[k], cu[k], 0, 1);
    y12[k] = p(ct[k], cu[k], 1, 1);
  }
  kv::_bicubic_coefficients(y, y1, y2, y12, d1, d2, got);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(got[k], c[k], 1e-12) << k;
  for (double t : {0.0, 0.3, 0.77, 1.0}) {
    for (double u : {0.0, 0.5, 0.91}) {
      EXPECT_NEAR(kv::_bicubic_interpolate(got, t, u), p(t, u, 0, 0), 1e-12);
    }
  }
}

TEST(ResponseModels, TraceWritesTheHeaderOncePerFileAndOneLinePerStep) {
  std::FILE* files[2] = {std::tmpfile(), std::tmpfile()};
  kv::score_estimator est[2];
  est[0].trace_file = files[0];
  est[1].trace_file = files[1];
  kv::score_step step{};
  step.x0 = 1.0, step.y0 = -2.0, step.z0 = 0.5, step.x1 = 1.0, step.y1 = -2.0, step.z1 = 0.75;
  step.e0 = 150.0, step.e1 = 149.25;
  kv::particle_record p = particle(2);
  p.nprim = 7;
  // The calls alternate between the estimators, so the first file gets two lines and the second
  // one. A header flag shared by both would leave the second file without a header.
  for (int k = 0; k < 3; ++k) kv::kv_model_trace(est[k % 2], step, p);
  const char* header = "#PRIM, X0, Y0, Z0, X1, Y1, Z1, PART_ID, Z, A, Ekin [MeV], delta_E [MeV]\n";
  // Particle code 2 is expected as PART_ID 1 with Z 1 and A 1. The last column is the loss over
  // the step, 150 - 149.25 = 0.75.
  const std::string line =
      "7, 1.000000e+00, -2.000000e+00, 5.000000e-01, 1.000000e+00, -2.000000e+00, "
      "7.500000e-01, 1, 1, 1, 1.500000e+02, 7.500000e-01\n";
  const std::string want[2] = {header + line + line, header + line};
  for (int f = 0; f < 2; ++f) {
    // A stream that was just written has to be repositioned before it may be read.
    std::rewind(files[f]);
    std::string got;
    char buf[512];
    while (std::fgets(buf, sizeof buf, files[f])) got += buf;
    EXPECT_EQ(got, want[f]) << f;
    std::fclose(files[f]);
  }
}

TEST(ResponseModelsDeathTest, TraceWithoutFileEndsTheRun) {
  kv::score_estimator est;
  kv::score_step step{};
  const kv::particle_record p = particle(2);
  // The call ends the process, so it runs in a child; the test wants exit status 70 and the
  // message on stderr.
  EXPECT_EXIT(kv::kv_model_trace(est, step, p), testing::ExitedWithCode(70), "fp_trace not open");
}

TEST(ResponseModels, UserHooksScoreFluenceAndStoppingPowerPassesThrough) {
  kv::score_hook_record hook{};
  // The two terms differ so that a hook returning the dose would fail.
  hook.fluence_term = 0.125;
  hook.dose_term = 9.0;
  EXPECT_EQ(kv::kv_model_user1(hook), 0.125);
  EXPECT_EQ(kv::kv_model_user2(hook), 0.125);
  EXPECT_EQ(kv::_particle_mdedx(10.0, 1000, particle(2)), 0.0);  // vacuum
  EXPECT_EQ(kv::_particle_range(10.0, 1000, particle(2)), 0.0);
}

}  // namespace
