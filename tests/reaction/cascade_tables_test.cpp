// Cascade cross sections, density parameters and Delta shape against published values.
#include <gtest/gtest.h>

#include <cmath>

#include "reaction/cascade.hpp"
#include "reaction/gauss_legendre8.hpp"

namespace {

// Abramowitz and Stegun, Table 25.4, n = 8.
TEST(CascadeTables, GaussLegendreNodesMatchAbramowitzStegun) {
  const double x[4] = {0.183434642495650, 0.525532409916329, 0.796666477413627, 0.960289856497536};
  const double w[4] = {0.362683783378362, 0.313706645877887, 0.222381034453374, 0.101228536290376};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(kv::gauss8_nodes[4 + i], x[i], 1e-7);
    EXPECT_NEAR(kv::gauss8_nodes[3 - i], -x[i], 1e-7);
    EXPECT_NEAR(kv::gauss8_weights[4 + i], w[i], 1e-7);
  }
}

// Node values of the tables and measured cross sections (PDG compilations): pp total about
// 23 mb at 150-400 MeV, np about 73 mb at 100 MeV, pi+ p about 200 mb at the Delta peak
// (0.19 GeV), pi- p about 70 mb at 0.19 GeV with about 45 mb of charge exchange.
TEST(CascadeTables, CrosegAgainstNodesAndMeasurement) {
  EXPECT_DOUBLE_EQ(kv::croseg(0, 0, 1, 2, 0, kv::sp(0.15f), 0.14, 0), kv::sp(57.5f));
  EXPECT_DOUBLE_EQ(kv::croseg(0, 0, 1, 1, 0, kv::sp(0.175f), 0.14, 0), 195.0);
  const double l = [](double y) {
    return 1.0 + kv::sp(0.0102f) * std::pow(std::log(kv::sp(1.13f) * y), 2);
  }(50.0);
  const double l30 = 1.0 + kv::sp(0.0102f) * std::pow(std::log(kv::sp(1.13f) * 30.0), 2);
  EXPECT_NEAR(kv::croseg(0, 0, 2, 1, 0, 50.0, 0.94, 0), kv::sp(38.5f) * l / l30, 1e-9);
  for (double t : {0.15, 0.2, 0.3, 0.4})
    EXPECT_NEAR(kv::croseg(0, 0, 2, 1, 0, t, 0.94, 0), 23.0, 2.3);
  EXPECT_NEAR(kv::croseg(0, 0, 2, 2, 0, 0.1, 0.94, 0), 73.0, 7.3);
  EXPECT_NEAR(kv::croseg(0, 0, 1, 1, 0, 0.19, 0.14, 0), 200.0, 20.0);
  EXPECT_NEAR(kv::croseg(0, 0, 1, 2, 0, 0.19, 0.14, 0), 70.0, 7.0);
  EXPECT_NEAR(kv::croseg(0, 0, 1, 2, 2, 0.19, 0.14, 0), 45.0, 4.5);
  EXPECT_EQ(kv::croseg(0, 0, 1, 1, 2, 0.19, 0.14, 0), 0.0);  // no pi+ p charge exchange
}

TEST(CascadeTables, DeltaPeakAndEtaProduction) {
  double tau = 0, bw = 0;
  kv::wmd(1.232, tau, bw);
  EXPECT_DOUBLE_EQ(bw, 1.0);
  EXPECT_GE(tau, kv::sp(0.0011f));
  // pi- p -> eta n peaks at about 2.6 mb near W = 1.53 GeV; T for that W on a nucleon at rest.
  const double w = 1.53, t = (w * w - std::pow(0.14 + 0.94, 2)) / (2 * 0.94);
  EXPECT_NEAR(kv::spinet(t), 2.6, 0.4);
  EXPECT_EQ(kv::spinet(0.5), 0.0);
}

// Central densities of 0.12-0.18 fm^-3 and Fermi momenta within 15 % of the quasi-elastic
// values of Moniz et al. (221, 251, 265 MeV/c for C, Ca, Pb).
TEST(CascadeTables, GhelpGroundStates) {
  struct row {
    double a, r0, c, pf;
  } rows[] = {{12, 1.097, 0.545, 0.221}, {40, 1.097, 0.545, 0.251}, {208, 1.097, 0.545, 0.265}};
  for (const auto& r : rows) {
    double rn = 0, tf = 0, rmax = 0;
    kv::ghelp(r.r0, r.a, rn, r.c, kv::sp(0.05f), tf, rmax);
    const double rho0 = 2.0 * std::pow(tf / kv::sp(0.1985f), 1.5);
    EXPECT_GT(rho0, 0.12) << r.a;
    EXPECT_LT(rho0, 0.18) << r.a;
    const double pf = std::sqrt((1.88 + tf) * tf);
    EXPECT_NEAR(pf, r.pf, 0.15 * r.pf) << r.a;
  }
}

}  // namespace
