#include "hadron/string_fragmentation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "hadron/chain_fragmentation.hpp"
#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/parton_samplers.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/string_diagrams.hpp"
#include "hadron/string_model_words.hpp"
#include "run/random.hpp"

namespace {

using namespace kv;

struct string_fixture : ::testing::Test {
  void SetUp() override {
    saved = qgsm_settings;
    setcon();
    init_ran(77);
    pptcl_block.nptcl = 0;
    interaction_scalars.iseamode = 0;
    interaction_scalars.idifmode = 0;
    cascade_nuclei.qgsm_switch = 0;
    chain_words.nosingle = 0;
    qgsm_settings.prunit = 6;
  }
  void TearDown() override {
    qgsm_settings = saved;
    pptcl_block.nptcl = 0;
  }
  static void sum_rows(int32_t n1, int32_t n2, double (&s)[4]) {
    for (double& v : s) v = 0.0;
    for (int32_t n = n1; n <= n2; ++n)
      for (int i = 0; i < 4; ++i) s[i] += pptcl_block.pptcl(i + 1, n);
  }
  qgsm_settings_block saved;
};

// Every string conserves its rest-frame 4-momentum (0, 0, 0, M), its charge and baryon number,
// and each hadron is on its mass shell.
TEST_F(string_fixture, ConservesFourMomentumChargeAndBaryonNumber) {
  struct string_case {
    int32_t f1, f2;
    double m;
    double charge;
    int32_t baryon;
  } cases[] = {
      {1, -2, 10.0, 1.0, 0},        // u d-bar
      {2, 1200, 15.0, 0.0, 1},      // d ud
      {2, 1100, 8.0, 1.0, 1},       // d uu
      {1200, -1200, 20.0, 0.0, 0},  // ud anti-ud
      {1200, -1100, 6.0, -1.0, 0},  // ud anti-uu
      {3, -3, 4.0, 0.0, 0},         // s s-bar
  };
  for (const auto& c : cases) {
    int failed = 0;
    for (int rep = 0; rep < 200; ++rep) {
      pptcl_block.nptcl = 3;  // rows already in use stay untouched
      string(c.f1, c.f2, c.m);
      // An attempt whose last split leaves too little mass is rejected; a few strings use up
      // all their attempts and leave the list as they found it.
      if (collision_words.ierrcol != 0) {
        EXPECT_EQ(pptcl_block.nptcl, 3);
        ++failed;
        continue;
      }
      const int32_t n = pptcl_block.nptcl;
      ASSERT_GE(n, 5);
      double s[4];
      sum_rows(4, n, s);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], 0.0, 1e-9 * c.m);
      EXPECT_NEAR(s[3], c.m, 1e-9 * c.m);
      double q = 0.0;
      int32_t b = 0;
      for (int32_t k = 4; k <= n; ++k) {
        const auto& pp = pptcl_block.pptcl;
        q += charge(pptcl_block.ident(k));
        b += ib(pptcl_block.ident(k));
        const double m2 =
            pp(4, k) * pp(4, k) - pp(1, k) * pp(1, k) - pp(2, k) * pp(2, k) - pp(3, k) * pp(3, k);
        EXPECT_NEAR(m2, pp(5, k) * pp(5, k), 1e-9 * c.m * c.m);
        EXPECT_EQ(pptcl_block.idcay(k), 0);
      }
      EXPECT_NEAR(q, c.charge, 1e-9);
      EXPECT_EQ(b, c.baryon);
    }
    EXPECT_LT(failed, 40) << c.f1 << " " << c.f2;
  }
}

// Rank order: rapidity falls from end 1 to end 2 on average, the first row leads along +z and
// the last along -z; the leading weights follow the ends' flavours.
TEST_F(string_fixture, RankOrderAndLeadingWeights) {
  int first_forward = 0, last_backward = 0;
  int reps = 0;
  for (int rep = 0; rep < 300; ++rep) {
    pptcl_block.nptcl = 0;
    string(1200, 1, 30.0);  // ud diquark at end 1, u quark at end 2
    if (collision_words.ierrcol != 0) continue;
    ++reps;
    const int32_t n = pptcl_block.nptcl;
    first_forward += pptcl_block.pptcl(3, 1) > 0.0;
    last_backward += pptcl_block.pptcl(3, n) < 0.0;
    const auto& lw = plider_block.plider;
    const int32_t ida = pptcl_block.ident(1), idb = pptcl_block.ident(n);
    const double wa = std::abs(ida) >= 1000 ? static_cast<double>(0.667f) : 0.5;
    const double wb = std::abs(idb) >= 1000 ? static_cast<double>(0.333f) : 0.5;
    EXPECT_DOUBLE_EQ(lw(1), wa);
    EXPECT_DOUBLE_EQ(lw(n), wb);
    for (int32_t k = 2; k < n; ++k) EXPECT_EQ(lw(k), 0.0);
  }
  EXPECT_GT(first_forward, reps * 9 / 10);
  EXPECT_GT(last_backward, reps * 9 / 10);
}

// A string below its first threshold is a two-hadron cluster with one common formation point
// ((M - 2 E1) / 2k, (M - 2 pz1) / 2k).
TEST_F(string_fixture, LightStringIsOneClusterWithCommonFormationPoint) {
  const double m = 0.9;  // below the rho mass plus 0.35 GeV
  for (int rep = 0; rep < 50; ++rep) {
    pptcl_block.nptcl = 0;
    string(1, -1, m);
    ASSERT_EQ(collision_words.ierrcol, 0);
    ASSERT_EQ(pptcl_block.nptcl, 2);
    const auto& pp = pptcl_block.pptcl;
    const double k = string_params.tension;
    EXPECT_NEAR(pp(8, 1), (m - 2.0 * pp(4, 1)) / (2.0 * k), 1e-12);
    EXPECT_NEAR(pp(9, 1), (m - 2.0 * pp(3, 1)) / (2.0 * k), 1e-12);
    EXPECT_EQ(pp(8, 2), pp(8, 1));
    EXPECT_EQ(pp(9, 2), pp(9, 1));
  }
}

// clustr: two hadrons back to back with |p| = dblpcm and E1 + E2 = M; a cluster at or below
// the lightest pair fails after its tries; a quark-antiquark cluster makes baryon pairs in
// about 8 % of the draws.
TEST_F(string_fixture, ClusterDecayIsBackToBackAndFailsBelowThreshold) {
  int baryons = 0;
  const int reps = 4000;
  for (int rep = 0; rep < reps; ++rep) {
    pptcl_block.nptcl = 0;
    clustr(1, -2, 3.0);
    ASSERT_EQ(collision_words.ierrcol, 0);
    ASSERT_EQ(pptcl_block.nptcl, 2);
    const auto& pp = pptcl_block.pptcl;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(pp(i, 1) + pp(i, 2), 0.0, 1e-12);
    EXPECT_NEAR(pp(4, 1) + pp(4, 2), 3.0, 1e-12);
    const double p = std::sqrt(pp(1, 1) * pp(1, 1) + pp(2, 1) * pp(2, 1) + pp(3, 1) * pp(3, 1));
    EXPECT_NEAR(p, dblpcm(3.0, pp(5, 1), pp(5, 2)), 1e-12);
    baryons += ib(pptcl_block.ident(1)) != 0;
  }
  // Binomial: 8 % of 4000 is 320 with sigma 17; one pair of draws may have no room (heavy pair).
  EXPECT_NEAR(baryons, 320, 85);
  pptcl_block.nptcl = 0;
  clustr(1, -1, 0.2);  // below two pions
  EXPECT_EQ(collision_words.ierrcol, 1);
  EXPECT_EQ(pptcl_block.nptcl, 0);
}

// A meson chain between M0 and M0 + 0.31 becomes one hadron carrying the chain's momentum, on
// its mass shell, with leading weight 1.
TEST_F(string_fixture, SingleHadronChainIsOnShell) {
  qgsm_settings.pcm = 0.1;
  chain_words.amq2(1) = chain_words.amq2(2) = 0.0;
  for (double px : {0.0, 0.2}) {
    pptcl_block.nptcl = 0;
    int32_t nout, iret;
    xcorr(1, -2, px, 0.0, 0.0, 0.1, 1.0, 0.9, -1.0, nout, iret);  // u d-bar: pi+ (0.14 GeV)
    ASSERT_EQ(iret, 0);
    ASSERT_EQ(nout, 1);
    const auto& pp = pptcl_block.pptcl;
    EXPECT_EQ(pptcl_block.ident(1), 120);
    EXPECT_NEAR(pp(1, 1), px, 1e-15);
    EXPECT_NEAR(pp(2, 1), 0.1, 1e-15);
    EXPECT_NEAR(pp(3, 1), 0.1 - 0.09, 1e-15);
    const double m2 =
        pp(4, 1) * pp(4, 1) - pp(1, 1) * pp(1, 1) - pp(2, 1) * pp(2, 1) - pp(3, 1) * pp(3, 1);
    EXPECT_NEAR(m2, pp(5, 1) * pp(5, 1), 1e-12);
    EXPECT_EQ(plider_block.plider(1), 1.0);
    EXPECT_EQ(chain_words.single_made, 1);
  }
  chain_words.nosingle = 1;  // the same chain must fail when single hadrons are barred
  pptcl_block.nptcl = 0;
  int32_t nout, iret;
  xcorr(1, -2, 0.0, 0.0, 0.0, 0.1, 1.0, 0.9, -1.0, nout, iret);
  EXPECT_EQ(iret, 1);
  EXPECT_EQ(pptcl_block.nptcl, 0);
}

// A string-path chain keeps the chain's total 4-momentum in the collision frame.
TEST_F(string_fixture, ChainConservesItsFourMomentum) {
  qgsm_settings.pcm = 10.0;
  chain_words.amq2(1) = 0.1;
  chain_words.amq2(2) = 0.2;
  const double px1 = 0.3, py1 = -0.2, px2 = -0.1, py2 = 0.4, x1 = 0.3, x2 = 0.5;
  const double pz1 = x1 * 10.0, pz2 = -x2 * 10.0;
  const double e = std::sqrt(px1 * px1 + py1 * py1 + pz1 * pz1 + 0.1) +
                   std::sqrt(px2 * px2 + py2 * py2 + pz2 * pz2 + 0.2);
  for (int rep = 0; rep < 100; ++rep) {
    pptcl_block.nptcl = 0;
    int32_t nout, iret;
    xcorr(1, 1200, px1, py1, px2, py2, x1, x2, -1.0, nout, iret);
    ASSERT_EQ(iret, 0);
    ASSERT_EQ(nout, pptcl_block.nptcl);
    double s[4];
    sum_rows(1, nout, s);
    EXPECT_NEAR(s[0], px1 + px2, 1e-9);
    EXPECT_NEAR(s[1], py1 + py2, 1e-9);
    EXPECT_NEAR(s[2], pz1 + pz2, 1e-9);
    EXPECT_NEAR(s[3], e, 1e-9);
  }
}

// A full list ends string, clustr and xcorr's single hadron with a failure, never a silent
// loss of the energy; negative end energies and a too-light chain fail too.
TEST_F(string_fixture, FullListAndImpossibleChainsReportFailure) {
  qgsm_settings.prunit = 16;  // the overflow messages go to the run's print unit
  pptcl_block.nptcl = 498;
  string(1, -2, 20.0);
  EXPECT_EQ(collision_words.ierrcol, 1);
  EXPECT_EQ(pptcl_block.nptcl, 498);
  clustr(1, -2, 3.0);
  EXPECT_EQ(collision_words.ierrcol, 1);
  EXPECT_EQ(pptcl_block.nptcl, 498);
  pptcl_block.nptcl = 499;
  qgsm_settings.pcm = 0.1;
  chain_words.amq2(1) = chain_words.amq2(2) = 0.0;
  int32_t nout, iret;
  xcorr(1, -2, 0.0, 0.0, 0.0, 0.1, 1.0, 0.9, -1.0, nout, iret);
  EXPECT_EQ(iret, 1);
  EXPECT_EQ(nout, 0);
  EXPECT_EQ(pptcl_block.nptcl, 499);
  pptcl_block.nptcl = 0;
  chain_words.amq2(1) = -100.0;  // negative end energy squared
  xcorr(1, -2, 0.0, 0.0, 0.0, 0.0, 0.1, 0.1, -1.0, nout, iret);
  EXPECT_EQ(iret, 1);
  chain_words.amq2(1) = 0.0;
  xcorr(1, -2, 0.0, 0.0, 0.0, 0.0, 0.001, 0.001, -1.0, nout, iret);  // below the pion
  EXPECT_EQ(iret, 1);
  EXPECT_EQ(pptcl_block.nptcl, 0);
}

// The samplers against their analytic moments: <pt^2> of gauspt is sigma^2; x2dist of two u
// quarks has the density 6 x (1 - x) with mean 1/2 and variance 1/20; xsdis stays in its range
// and caps the upper bound at 1.
TEST_F(string_fixture, SamplersMatchTheirDistributions) {
  const int n = 20000;
  double s2 = 0.0;
  for (int i = 0; i < n; ++i) {
    double pt;
    gauspt(pt, 0.55);
    s2 += pt * pt;
  }
  EXPECT_NEAR(s2 / n, 0.3025, 0.3025 * 0.03);
  double m1 = 0.0, m2 = 0.0;
  for (int i = 0; i < n; ++i) {
    double x1, x2;
    x2dist(x1, x2, 1, 1);
    EXPECT_DOUBLE_EQ(x1 + x2, 1.0);
    m1 += x1;
    m2 += x1 * x1;
  }
  m1 /= n;
  EXPECT_NEAR(m1, 0.5, 0.01);
  EXPECT_NEAR(m2 / n - m1 * m1, 0.05, 0.004);
  double xmax = 2.0, x;
  for (int i = 0; i < 1000; ++i) {
    xsdis(x, 0.01, xmax);
    EXPECT_GE(x, 0.01);
    EXPECT_LE(x, 1.0);
  }
  EXPECT_EQ(xmax, 1.0);
}

// The samplers that no diagram calls, against their own distributions: ptdist is a 2-D Gaussian
// of <pt^2> = sigma^2 with isotropic azimuth; xdisp2 is x1 = (1 + sin(pi (u - 1/2))) / 2, the
// arcsine density 1 / (pi sqrt(x (1 - x))) (mean 1/2, variance 1/8) cut to (xmin, 1 - xmin];
// xdist3's x1 = u^2 has mean 1/3 and x2 is sin^2 of a uniform quarter turn (mean 1/2) of the
// rest; xdistp of a light quark is Beta(1/2, 5/2) (mean 1/6) above xmin; wprop is s^2.
TEST_F(string_fixture, UncalledSamplersMatchTheirDistributions) {
  const int n = 20000;
  double s2 = 0.0, sx = 0.0, sy = 0.0;
  for (int i = 0; i < n; ++i) {
    double px, py;
    ptdist(px, py, 0.4);
    s2 += px * px + py * py;
    sx += px;
    sy += py;
  }
  EXPECT_NEAR(s2 / n, 0.16, 0.16 * 0.03);
  EXPECT_NEAR(sx / n, 0.0, 4.0 * 0.4 / std::sqrt(2.0 * n));
  EXPECT_NEAR(sy / n, 0.0, 4.0 * 0.4 / std::sqrt(2.0 * n));
  double m1 = 0.0, m2 = 0.0, lowest = 1.0;
  for (int i = 0; i < n; ++i) {
    double x1, x2;
    xdisp2(0.0, x1, x2);
    EXPECT_DOUBLE_EQ(x1 + x2, 1.0);
    m1 += x1;
    m2 += x1 * x1;
    xdisp2(0.2, x1, x2);
    lowest = std::min(lowest, std::min(x1, x2));
  }
  m1 /= n;
  EXPECT_NEAR(m1, 0.5, 0.01);
  EXPECT_NEAR(m2 / n - m1 * m1, 0.125, 0.005);
  EXPECT_GT(lowest, 0.2);
  double a1 = 0.0, a2 = 0.0;
  for (int i = 0; i < n; ++i) {
    double x1, x2, x3;
    xdist3(x1, x2, x3);
    EXPECT_NEAR(x1 + x2 + x3, 1.0, 1e-15);
    EXPECT_GE(x3, -1e-15);
    a1 += x1;
    a2 += x2 / (1.0 - x1);
  }
  EXPECT_NEAR(a1 / n, 1.0 / 3.0, 0.01);
  EXPECT_NEAR(a2 / n, 0.5, 0.01);
  double b = 0.0, bmin = 1.0, bmax = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = xdistp(0.0, 1, 0, 1);
    b += x;
    const double y = xdistp(0.1, 2, 0, 1);
    bmin = std::min(bmin, y);
    bmax = std::max(bmax, y);
  }
  EXPECT_NEAR(b / n, 1.0 / 6.0, 0.005);
  EXPECT_GT(bmin, 0.1);
  EXPECT_LE(bmax, 0.9);
  EXPECT_EQ(wprop(3.0), 9.0);
}

}  // namespace
