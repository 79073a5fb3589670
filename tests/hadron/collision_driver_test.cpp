/*
 * Collides hadron pairs through crosec and collhh and checks the outcome: conserved quantum
 * numbers and four-momentum, the products expected at chosen energies, and the state left behind
 * by a failure. Data passes mostly through global blocks: settings go in through qgsm_settings,
 * while pptcl_block, pr_block and collision_words bring back the products and the error word. The
 * tests therefore read these blocks right after a call, before the next one replaces their
 * content, and rely on the fixture to reset the settings. Some tests skip the full collision and
 * call the low-energy string, flavour and angle routines directly, clearing pr_block first where
 * they count its rows.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "collision_settings.hpp"
#include "hadron/collision_entry.hpp"
#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/low_energy_channels.hpp"
#include "hadron/low_energy_strings.hpp"
#include "hadron/low_energy_tables.hpp"
#include "hadron/low_energy_toolkit.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/reaction_choice.hpp"
#include "hadron/two_body.hpp"
#include "run/messages.hpp"
#include "run/random.hpp"
#include "support/sample_stats.hpp"
#include "support/test_support.hpp"

namespace {

using namespace kv;

// Settings of the generator's hadron-nucleon collisions, restored after each test.
using collision_fixture = kvtest::collision_settings<2718>;

// Laboratory momentum of hadron 1 on hadron 2 at rest that gives the invariant mass w.
double plab_for(double w, double m1, double m2) {
  // With hadron 2 at rest, w^2 = m1^2 + m2^2 + 2 e1 m2, solved here for e1. For two protons at w =
  // 4.4 GeV, e1 is about 9.38 GeV and the momentum about 9.33 GeV/c. At w = m1 + m2 the result is
  // 0; just below that the root is taken of a negative number, so callers must stay above
  // threshold.
  const double e1 = (w * w - m1 * m1 - m2 * m2) / (2.0 * m2);
  return std::sqrt(e1 * e1 - m1 * m1);
}

// One collision of k1 with momentum plab along +z on k2 at rest, cross sections from crosec.
void collide(int32_t k1, int32_t k2, double plab) {
  const double m1 = amassf(k1), m2 = amassf(k2);
  double st, sa, se;
  // Kind 1 is the total, 3 the annihilation and 0 the elastic cross section. collhh takes them in
  // this same order, after the two hadrons.
  crosec(1, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, st, 0);
  crosec(3, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, sa, 0);
  crosec(0, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, se, 0);
  collhh(k1, m1, 0.0, 0.0, plab, k2, m2, 0.0, 0.0, 0.0, st, sa, se);
}

// Finds the reaction that collhh chose by scanning the switches, since it is not returned. The
// result is 0 if no switch is on. If several are on, the expectation fails but the scan continues
// and the last one is returned.
int reaction_type() {
  int type = 0;
  for (int t = 1; t <= n_reaction_types; ++t)
    if (qgsm_settings.reaction_on(t) == 1) {
      EXPECT_EQ(type, 0) << "more than one switch on";
      type = t;
    }
  return type;
}

// Sums over the products, plus the largest mass-shell deviation of a single product. The deviation
// is kept as a maximum because signed errors could cancel in a sum.
struct balance {
  int q = 0, b = 0, s = 0;
  double e = 0, px = 0, py = 0, pz = 0, worst_shell = 0;
};

// Quantum numbers and four-momentum of the undecayed columns.
balance sum_products() {
  balance r;
  const auto& pl = pptcl_block;
  for (int32_t i = 1; i <= pl.nptcl; ++i) {
    // A decayed column stays in the list next to its products, so counting it would count its
    // charge and momentum twice.
    if (pl.idcay(i) != 0) continue;
    const int32_t id = pl.ident(i);
    r.q += static_cast<int>(std::lround(charge(id)));
    r.b += ib(id);
    r.s += is(id);
    const double px = pl.pptcl(1, i), py = pl.pptcl(2, i), pz = pl.pptcl(3, i);
    const double e = pl.pptcl(4, i), m = pl.pptcl(5, i);
    r.px += px, r.py += py, r.pz += pz, r.e += e;
    // The deviation is relative to e^2 for energetic products and absolute below 1 GeV, where
    // dividing by a small e^2 would inflate rounding errors. For e = 3, a residual of 9e-9 counts
    // as 1e-9.
    r.worst_shell =
        std::fmax(r.worst_shell,
                  std::fabs(e * e - px * px - py * py - pz * pz - m * m) / std::fmax(e * e, 1.0));
  }
  return r;
}

struct pair_case {
  int32_t k1, k2;
  const char* name;
};

// Pairs of the cascade of proton and ion runs, from near threshold up to the switch energy.
const pair_case pair_cases[] = {
    {1120, 1120, "pp"},  {1120, 1220, "pn"},       {120, 1120, "pi+p"}, {-120, 1120, "pi-p"},
    {110, 1220, "pi0n"}, {130, 1120, "K+p"},       {-130, 1120, "K-p"}, {1111, 1220, "D++n"},
    {1221, 1120, "D0p"}, {2130, 1120, "Lambda p"}, {2230, 1120, "S-p"},
};

// One point of the parameter grid. cm_output = 1 asks for products in the centre-of-mass frame, 0
// for the laboratory frame, and the expected sums change with it.
struct conservation_param {
  pair_case pair;
  double w_above;  // GeV above m1 + m2; negative: sqrt(s) of 4.4 GeV
  int cm_output;
};

class conservation_test : public collision_fixture,
                          public ::testing::WithParamInterface<conservation_param> {};

TEST_P(conservation_test, ChargeBaryonStrangenessAndFourMomentumPerCollision) {
  const auto& c = GetParam();
  // Overrides the value 1 set by the fixture, which puts the saved settings back afterwards.
  qgsm_settings.cm_output = c.cm_output;
  const double m1 = amassf(c.pair.k1), m2 = amassf(c.pair.k2);
  const double w = c.w_above < 0.0 ? 4.4 : m1 + m2 + c.w_above;
  const double plab = plab_for(w, m1, m2);
  // In the centre-of-mass frame the products share w and have no net momentum. In the laboratory
  // the energy is that of the beam plus the mass of the resting target, and the whole beam
  // momentum lies along z.
  const double e0 = c.cm_output == 1 ? w : std::sqrt(plab * plab + m1 * m1) + m2;
  const double pz0 = c.cm_output == 1 ? 0.0 : plab;
  const int q0 = static_cast<int>(std::lround(charge(c.pair.k1) + charge(c.pair.k2)));
  const int b0 = ib(c.pair.k1) + ib(c.pair.k2), s0 = is(c.pair.k1) + is(c.pair.k2);
  const int n = 1000;
  for (int ev = 0; ev < n; ++ev) {
    // Cleared before each collision so that the assertion below speaks of this event alone.
    qgsm_event_flags.event_abort = 0;
    collide(c.pair.k1, c.pair.k2, plab);
    ASSERT_EQ(qgsm_event_flags.event_abort, 0);
    ASSERT_EQ(collision_words.ierrcol, 0);
    ASSERT_GT(pptcl_block.nptcl, 0);
    const int type = reaction_type();
    ASSERT_GT(type, 0);
    // Diffraction into two chains ends in a common rescaling with its own tolerance.
    const double tol = type == 1 ? 1e-5 : 1e-9;
    // The same sums are checked twice: on the products as made, and again once the first pass has
    // let them decay. A failure only in the second pass therefore points to the decays.
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "as produced" : "after decays");
      const balance r = sum_products();
      ASSERT_EQ(r.q, q0) << "event " << ev << " type " << type;
      ASSERT_EQ(r.b, b0) << "event " << ev << " type " << type;
      ASSERT_EQ(r.s, s0) << "event " << ev << " type " << type;
      ASSERT_NEAR(r.e, e0, tol * e0) << "event " << ev << " type " << type;
      ASSERT_NEAR(std::hypot(r.px, r.py, r.pz - pz0), 0.0, tol * e0) << "type " << type;
      ASSERT_LT(r.worst_shell, 1e-9) << "type " << type;
      if (pass == 0) {
        auto& pl = pptcl_block;
        // The bound is read again on every turn, so columns that decay appends are visited too and
        // decay chains are followed to their end.
        for (int32_t i = 1; i <= pl.nptcl; ++i) {
          int32_t idabs;
          if (pl.idcay(i) == 0) decay(i, idabs);
        }
      }
    }
  }
}

// Crosses the 11 pairs with three energies and two output frames, which gives 66 cases.
std::vector<conservation_param> conservation_params() {
  std::vector<conservation_param> v;
  for (const auto& p : pair_cases)
    for (double wa : {0.35, 1.2, -1.0})
      for (int cm : {0, 1}) v.push_back({p, wa, cm});
  return v;
}

INSTANTIATE_TEST_SUITE_P(pairs, conservation_test, ::testing::ValuesIn(conservation_params()),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, and must
                           // differ. Signs are spelled out because "pi+p" and "pi-p" would
                           // otherwise both become "pi_p". "Lambda p" at 0.35 GeV in the
                           // centre-of-mass frame becomes "Lambda_p_near_threshold_cm".
                           std::string s;
                           for (const char* ch = info.param.pair.name; *ch; ++ch)
                             s += *ch == '+'   ? "plus"
                                  : *ch == '-' ? "minus"
                                  : std::isalnum(static_cast<unsigned char>(*ch))
                                      ? std::string(1, *ch)
                                      : "_";
                           s += info.param.w_above < 0
                                    ? "_at_4_4"
                                    : (info.param.w_above < 1 ? "_near_threshold" : "_mid");
                           return s + (info.param.cm_output ? "_cm" : "_lab");
                         });

TEST_F(collision_fixture, ProtonProtonBelowPionThresholdIsElasticAndIsotropicAtLowEnergy) {
  const double mp = amassf(1120);
  for (double w : {1.95, 2.02, 2.07}) {
    for (int ev = 0; ev < 200; ++ev) {
      collide(1120, 1120, plab_for(w, mp, mp));
      // Type 4 is elastic scattering. All three energies lie below 2 mp + 0.2 GeV, about 2.077
      // GeV.
      ASSERT_EQ(reaction_type(), 4) << "sqrt(s) " << w;
      ASSERT_EQ(pptcl_block.nptcl, 2);
    }
  }
  // T = 0.3 GeV: cos theta of hadron 1 uniform on [-1, 1] (mean 0, sd 1/sqrt(3)).
  const double t = 0.3, plab = std::sqrt(t * (t + 2.0 * mp));
  std::vector<double> c;
  for (int ev = 0; ev < 3000; ++ev) {
    collide(1120, 1120, plab);
    // iordp(1) = 1 says that column 1 holds hadron 1. Without this, the angle taken from column 1
    // could belong to the partner, whose cosine has the opposite sign.
    ASSERT_EQ(iordp_block.iordp(1), 1);
    const auto& p = pptcl_block.pptcl;
    // pz / |p| is the scattering angle's cosine because the beam runs along +z and the fixture
    // selects centre-of-mass output.
    c.push_back(p(3, 1) / std::sqrt(p(1, 1) * p(1, 1) + p(2, 1) * p(2, 1) + p(3, 1) * p(3, 1)));
  }
  kvtest::expect_distribution(c, 0.0, 1.0 / std::sqrt(3.0), "isotropic at T = 0.3 GeV");
}

TEST_F(collision_fixture, ProtonProtonElasticAtOneGeVScattersHadronOneForward) {
  const double mp = amassf(1120), t = 1.0, plab = std::sqrt(t * (t + 2.0 * mp));
  int elastic = 0;
  for (int ev = 0; ev < 1000; ++ev) {
    collide(1120, 1120, plab);
    if (reaction_type() != 4) continue;
    ++elastic;
    // Either column may hold hadron 1, so it is looked up through iordp. Its partner goes backward
    // and must not be tested for pz >= 0.
    for (int32_t i = 1; i <= 2; ++i)
      if (iordp_block.iordp(i) == 1) {
        EXPECT_GE(pptcl_block.pptcl(3, i), 0.0);
      }
  }
  // Guards against an empty success: without elastic events the loop above would check nothing.
  EXPECT_GT(elastic, 100);
}

TEST_F(collision_fixture, PiPlusProtonAtTheDeltaPeakFormsOneDeltaPlusPlus) {
  // The square root of 1.5129 is 1.23 GeV, the peak of the Delta. Since a single product takes the
  // whole energy, its mass must equal w.
  const double w = std::sqrt(static_cast<double>(1.5129f));
  const double plab = plab_for(w, amassf(120), amassf(1120));
  int formed = 0;
  const int n = 500;
  for (int ev = 0; ev < n; ++ev) {
    collide(120, 1120, plab);
    if (pptcl_block.nptcl == 1 && pptcl_block.ident(1) == 1111) {
      ++formed;
      EXPECT_NEAR(pptcl_block.pptcl(5, 1), w, 1e-12);
    }
  }
  // Leaves room for other outcomes in up to 25 of the 500 collisions.
  EXPECT_GE(formed, 0.95 * n);
}

// The energies start above the Delta-nucleon threshold of about 2.17 GeV. Elastic events are
// skipped because they keep the Delta; in the others it must be absorbed, leaving two nucleons and
// no pion.
TEST_F(collision_fixture, InelasticDeltaPlusNeutronBelowThreeGeVEndsAsTwoNucleons) {
  const double md = amassf(1121), mn = amassf(1220);
  int inelastic = 0;
  for (double w : {2.3, 2.7, 2.95}) {
    for (int ev = 0; ev < 300; ++ev) {
      collide(1121, 1220, plab_for(w, md, mn));
      if (reaction_type() == 4) continue;
      ++inelastic;
      ASSERT_EQ(pptcl_block.nptcl, 2) << "sqrt(s) " << w;
      for (int32_t i = 1; i <= 2; ++i) {
        const int32_t id = pptcl_block.ident(i);
        EXPECT_TRUE(id == 1120 || id == 1220) << id;
      }
    }
  }
  EXPECT_GT(inelastic, 100);
}

// Flavour-diagonal mesons (PI0, ETA, ETAP, RHO0, OMEG) carry no net flavour.
bool diagonal(int32_t k) { return (k >= 7 && k <= 9) || k == 16 || k == 17; }

// Indices above 36 are baryons, with three quarks in row k - 36 of iflb. For mesons only the first
// slot, the quark, is compared, so a u-bar in the second does not count. Diagonal mesons are
// accepted without a look at the table.
bool holds_u(int32_t k) {
  const auto& t = low_energy_tables;
  if (k > 36) return t.iflb(k - 36, 1) == 1 || t.iflb(k - 36, 2) == 1 || t.iflb(k - 36, 3) == 1;
  return diagonal(k) || t.iflm(k, 1) == 1;
}

TEST_F(collision_fixture, PlanarChannelStringsPiPlusProtonIntoUAndUuAndFailsForKPlus) {
  const auto& t = low_energy_tables;
  int failed = 0;
  for (int ev = 0; ev < 200; ++ev) {
    pr_block.npr = 0;
    int32_t ielas = 0;
    // The d-bar of the pi+ (index 1) annihilates with the d of the proton (index 37), which leaves
    // u + uu. The fifth argument is s, so the rows must add up to an energy of 2.2 GeV.
    planle(1, 0, 37, 1, 2.2 * 2.2, ielas);
    // A string that cannot be broken within its attempts fails the channel now and then.
    if (collision_words.ierrcol == 1) {
      ++failed;
      EXPECT_EQ(pr_block.npr, 0);
      continue;
    }
    // Net flavour of the rows is that of the u + uu string: three u, no d, no s.
    const auto& p = pr_block;
    // Indexed by flavour code: 1 is u, 2 is d, 3 is s, and slot 0 stays unused. Antiquark codes
    // are negative and count as -1. A pi+ and a proton give u = 1 + 2 = 3 and d = -1 + 1 = 0.
    int net[4] = {0, 0, 0, 0};
    double e = 0;
    for (int32_t r = 1; r <= p.npr; ++r) {
      const int32_t k = p.ipr(r);
      e += p.pr(4, r);
      if (k > 36) {
        for (int j = 1; j <= 3; ++j) ++net[t.iflb(k - 36, j)];
      } else if (!diagonal(k)) {
        ++net[t.iflm(k, 1)];
        --net[-t.iflm(k, 2)];
      }
    }
    EXPECT_EQ(net[1], 3);
    EXPECT_EQ(net[2], 0);
    EXPECT_EQ(net[3], 0);
    EXPECT_NEAR(e, 2.2, 1e-9);
    // The first row is made at the u end, the last at the uu end: each can hold a u.
    EXPECT_TRUE(holds_u(p.ipr(1))) << p.ipr(1);
    EXPECT_TRUE(holds_u(p.ipr(p.npr))) << p.ipr(p.npr);
  }
  // Allows fewer than 10 % of the 200 attempts to fail, so a channel that fails regularly is still
  // noticed.
  EXPECT_LT(failed, 20);
  pr_block.npr = 0;
  int32_t ielas = 0;
  // The s-bar of the K+ (index 3) finds no s quark in the proton to annihilate with, so this
  // failure does not depend on the random numbers.
  planle(3, 0, 37, 1, 2.2 * 2.2, ielas);
  EXPECT_EQ(collision_words.ierrcol, 1);
  EXPECT_EQ(pr_block.npr, 0);
}

TEST_F(collision_fixture, StringAndClusterRowsConserveFourMomentumAndFlavour) {
  struct string_case {
    int32_t f1, f2, spin;
    double w;
  };
  // u + d-bar below the breaking mass (never broken), above it, and u + uu strings.
  const string_case cases[] = {{1, -2, 0, 1.3}, {1, -2, 0, 3.0}, {1, 4, 2, 1.9}, {1, 4, 2, 3.5}};
  for (const auto& c : cases) {
    for (int ev = 0; ev < 100; ++ev) {
      pr_block.npr = 0;
      strile(c.f1, c.f2, c.spin, c.w);
      if (collision_words.ierrcol == 1) continue;
      const auto& p = pr_block;
      // Only the 1.3 GeV string comes here. As it is never broken, it must turn directly into two
      // hadrons.
      if (c.w < 1.4) {
        EXPECT_EQ(p.npr, 2);
      }
      // Slots 0 to 2 sum the momentum and slot 3 the energy. The string is at rest, so the totals
      // must be 0 and its mass c.w.
      double s[4] = {0, 0, 0, 0};
      int q = 0;
      for (int32_t r = 1; r <= p.npr; ++r) {
        for (int i = 0; i < 4; ++i) s[i] += p.pr(i + 1, r);
        q += iqle(p.ipr(r));
        const double m = p.ampr(r);
        EXPECT_NEAR(
            p.pr(4, r) * p.pr(4, r),
            p.pr(1, r) * p.pr(1, r) + p.pr(2, r) * p.pr(2, r) + p.pr(3, r) * p.pr(3, r) + m * m,
            1e-9);
      }
      EXPECT_NEAR(s[0], 0.0, 1e-9);
      EXPECT_NEAR(s[1], 0.0, 1e-9);
      EXPECT_NEAR(s[2], 0.0, 1e-9);
      EXPECT_NEAR(s[3], c.w, 1e-9);
      // Code 4 is the uu diquark: u + uu has charge 3 * 2/3 = 2, while u + d-bar has 2/3 + 1/3 =
      // 1.
      EXPECT_EQ(q, c.f2 == 4 ? 2 : 1);
    }
  }
}

TEST_F(collision_fixture, FailedCallAfterAGoodOneLeavesAnEmptyList) {
  for (int32_t k1 : {120, -120}) {
    collide(k1, 1120, 1.5);
    ASSERT_GT(pptcl_block.nptcl, 0);
    // With no attempts allowed, the next collision has to fail. The good collision before it has
    // filled the list, so an empty list afterwards shows that old products were removed.
    qgsm_settings.max_tries = 0;
    collide(k1, k1 == 120 ? 1120 : 120, 1.5);  // a low-energy pair and a meson pair
    EXPECT_EQ(collision_words.ierrcol, 1);
    EXPECT_EQ(pptcl_block.nptcl, 0);
    EXPECT_EQ(pr_block.npr, 0);
    // The next turn of the loop begins with a collision that must succeed and needs its attempts
    // back.
    qgsm_settings.max_tries = 20;
  }
}

TEST_F(collision_fixture, SuccessAfterAFailedChannelReportsNoError) {
  // The planar channel is chosen by its share of the inelastic cross section; with an attempt
  // budget of 1 its string cannot break, the pass fails and the next one scatters elastically.
  cascade_pair_tables.elastic_switch = 0;
  qgsm_settings.max_tries = 1;
  const double plab = 2.0, m1 = amassf(120), m2 = amassf(1120);
  double st, se;
  // The same crosec calls as in collide, so st - se is the inelastic part that belongs to the
  // collision made below.
  crosec(1, 120, 1120, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, st, 0);
  crosec(0, 120, 1120, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, se, 0);
  cascade_pair_tables.sig_pair_tot = st;
  cascade_pair_tables.sig_pair_el = se;
  farray<int32_t, 5> idiag;
  parcro(0, idiag, 0, 120, 1120, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2);
  const auto& cr = diagram_cross_sections.crosd;
  ASSERT_GT(cr(4), 0.0);
  // Aims at the middle of the planar share cr(4), which begins where cr(1) ends. With cr(1) = 4,
  // cr(4) = 6 and st - se = 20 this is 7 / 20 = 0.35, between 0.2 and 0.5. If cr(4) were 0 there
  // would be no interval to hit, hence the assertion above.
  const double planar = (cr(1) + 0.5 * cr(4)) / (st - se);
  const double script[] = {0.5, planar};
  // The script is a local array, so the generator must not read it after this test. TearDown sets
  // the count to 0 for that reason.
  rndmd_script.values = script;
  rndmd_script.count = 2;
  rndmd_script.next = 0;
  collide(120, 1120, plab);
  // Both scripted numbers must have been used; otherwise the planar channel might never have been
  // tried and the checks below would prove little.
  EXPECT_EQ(rndmd_script.next, 2);
  EXPECT_EQ(reaction_type(), 4);
  EXPECT_EQ(pptcl_block.nptcl, 2);
  EXPECT_EQ(collision_words.ierrcol, 0);
}

TEST_F(collision_fixture, LowEnergyPairWithoutIndexAbortsTheEventWithALogLine) {
  int32_t l;
  // Establishes the premise: index 0 means that the code has no entry among the low-energy
  // hadrons.
  backid(2140, l);
  ASSERT_EQ(l, 0);
  kvtest::temp_dir dir;
  const auto log = dir.path() / "collision.log";
  kv_setup_logger(log.c_str(), 4);
  // A good collision first, so that the empty list expected later is the work of the aborted one.
  collide(2130, 1120, 1.0);
  ASSERT_GT(pptcl_block.nptcl, 0);
  collide(2130, 2140, 1.0);
  // The log is closed before it is read, so that its last lines are in the file.
  kv_close_logger();
  EXPECT_EQ(qgsm_event_flags.event_abort, 1);
  EXPECT_EQ(pptcl_block.nptcl, 0);
  const std::string text = kvtest::read_file(log);
  EXPECT_NE(text.find("2130  2140"), std::string::npos) << text;
}

TEST_F(collision_fixture, AnglesOfZeroVectorsAndZeroMomentumAreFinite) {
  // A vector and its expected cosine and sine of the polar angle, then of the azimuth. (3, 4, 0)
  // has length 5, hence 0 and 1, then 0.6 and 0.8. On the z axis the azimuth is undefined and is
  // taken as 0; the zero vector counts as pointing along +z.
  struct angle_case {
    double x, y, z, ct, st, cf, sf;
  };
  const angle_case cases[] = {{0, 0, 5, 1, 0, 1, 0},
                              {0, 0, -5, -1, 0, 1, 0},
                              {3, 4, 0, 0, 1, 0.6, 0.8},
                              {0, 0, 0, 1, 0, 1, 0}};
  for (const auto& c : cases) {
    farray<double, 3> p;
    p(1) = c.x, p(2) = c.y, p(3) = c.z;
    double ct, st, cf, sf;
    angle(p, ct, st, cf, sf);
    EXPECT_NEAR(ct, c.ct, 1e-15);
    EXPECT_NEAR(st, c.st, 1e-15);
    EXPECT_NEAR(cf, c.cf, 1e-15);
    EXPECT_NEAR(sf, c.sf, 1e-15);
  }
  // A pair at rest in its CM frame: slopeb gives -infinity, the slope 0 gives no cone.
  auto& tk = twobody_kin;
  tk.amsq(1) = tk.amsq(2) = 0.94 * 0.94;
  // Two masses of 0.94 use up the whole energy of 1.88 GeV, which is why pstar is 0 and each
  // energy equals its mass.
  tk.amfin(1) = tk.amfin(2) = 0.94;
  tk.wtot = 1.88;
  tk.pstar = 0.0;
  tk.estar(1) = tk.estar(2) = 0.94;
  for (int k = 0; k < 2; ++k) {
    if (k == 0)
      slopeb(1, 1, tk.pstar, bslope_word.bslope);
    else
      bslope_word.bslope = 0.0;
    for (int ev = 0; ev < 20; ++ev) {
      double ta, tb, t, cth, phi;
      ang(ta, tb, t, cth, phi);
      EXPECT_TRUE(std::isfinite(cth) && std::fabs(cth) <= 1.0) << cth;
      EXPECT_TRUE(std::isfinite(phi));
    }
  }
}

TEST_F(collision_fixture, LowEnergyFlavourRules) {
  struct fixed_case {
    int32_t f1, f2, spin, force, index;
  };
  // PHI, RHO+, DL++ (empty octet entry), OM-, and L / S0 from u + ds.
  const fixed_case fixed[] = {{3, -3, 0, 1, 18}, {1, -2, 0, 1, 10}, {1, 4, 2, 2, 45},
                              {3, 9, 2, 0, 54},  {3, 9, 1, 2, 54},  {3, 6, 1, 2, 44},
                              {3, 6, 2, 2, 41}};
  // ki2 can draw random numbers, as the u u-bar case below shows. The repeats check that these
  // inputs give the same hadron each time.
  for (const auto& c : fixed)
    for (int k = 0; k < 20; ++k) EXPECT_EQ(ki2(c.f1, c.f2, c.spin, c.force), c.index);
  // u u-bar pseudoscalars: PI0, ETA, ETAP with 1/2, 1/4, 1/4.
  const int n = 4000;
  int counts[3] = {0, 0, 0};
  for (int k = 0; k < n; ++k) {
    const int32_t r = ki2(1, -1, 0, 2);
    ASSERT_TRUE(r >= 7 && r <= 9);
    // Indices 7, 8 and 9 map to slots 0, 1 and 2. The third slot needs no test of its own, because
    // the three counts add up to n.
    ++counts[r - 7];
  }
  kvtest::expect_frequency(counts[0], n, 0.5, "PI0");
  kvtest::expect_frequency(counts[1], n, 0.25, "ETA");
  // A proton that loses a d quark keeps a uu diquark, which is always a vector.
  for (int k = 0; k < 20; ++k) {
    // Starts at 0 so that the 2 can only come from kspin. The uu diquarks in the string cases
    // above carry the same spin code 2.
    int32_t s = 0;
    kspin(2, s, 37, 1);
    EXPECT_EQ(s, 2);
  }
}

}  // namespace
