#include "hadron/string_diagrams.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "hadron/chain_fragmentation.hpp"
#include "hadron/collision_entry.hpp"
#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "hadron/reaction_choice.hpp"
#include "hadron/string_model_words.hpp"
#include "hadron/two_body.hpp"
#include "run/random.hpp"
#include "support/sample_stats.hpp"

namespace kv {
void twoshe(int32_t& iret);
void threes(int32_t& iret);
void douby(int32_t& iret);
void doubsm(int32_t& iret);
}  // namespace kv

namespace {

using namespace kv;

// Settings of the generator's hadron-nucleon collisions in the CM frame, restored afterwards.
struct diagram_fixture : ::testing::Test {
  void SetUp() override {
    saved = qgsm_settings;
    saved_flags = qgsm_event_flags;
    saved_pairs_switch = cascade_pair_tables.elastic_switch;
    saved_mode = qgsm_run_mode.run_mode;
    setcon();
    setdky(0);
    init_ran(4242);
    qgsm_settings.e_switch = static_cast<double>(4.4f);
    qgsm_settings.cm_output = 1;
    qgsm_settings.prunit = 16;
    qgsm_run_mode.run_mode = 1;
    qgsm_event_flags.mode_switch = 1;
    qgsm_event_flags.event_abort = 0;
    cascade_pair_tables.elastic_switch = 1;
  }
  void TearDown() override {
    qgsm_settings = saved;
    qgsm_event_flags = saved_flags;
    cascade_pair_tables.elastic_switch = saved_pairs_switch;
    qgsm_run_mode.run_mode = saved_mode;
    cascade_nuclei.qgsm_switch = 0;
    annihilation_mode.ianmode = 0;
    pptcl_block.nptcl = 0;
  }
  qgsm_settings_block saved;
  qgsm_event_flags_block saved_flags;
  int32_t saved_pairs_switch = 0;
  int32_t saved_mode = 0;
};

struct cross_sections {
  double tot, an, el;
};

cross_sections pair_cross_sections(int32_t k1, int32_t k2, double plab) {
  const double m1 = amassf(k1), m2 = amassf(k2);
  cross_sections x;
  crosec(1, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, x.tot, 0);
  crosec(3, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, x.an, 0);
  crosec(0, k1, k2, 0.0, 0.0, plab, m1, 0.0, 0.0, 0.0, m2, x.el, 0);
  return x;
}

// One collision of k1 with momentum plab along +z on k2 at rest.
void collide(int32_t k1, int32_t k2, double plab, const cross_sections& x) {
  collhh(k1, amassf(k1), 0.0, 0.0, plab, k2, amassf(k2), 0.0, 0.0, 0.0, x.tot, x.an, x.el);
}

int reaction_type() {
  for (int t = 1; t <= n_reaction_types; ++t)
    if (qgsm_settings.reaction_on(t) == 1) return t;
  return 0;
}

// The reaction types that end in a common rescaling of all products (or of one diagram's rows)
// conserve to its tolerance; the others are exact.
bool rescaled(int type) { return type == 1 || type == 5 || type == 7 || type == 11; }

// The diagram of type t on the collision record, in the driver's order of calls.
void run_type(int t, int32_t& iret) {
  switch (t) {
    case 1:
      return diftri(iret);
    case 2:
      return planar(iret);
    case 3:
      return uncyli(iret);
    case 4:
      collision_words.ielas = 1;
      return elast(iret);
    case 5:
      return annih(iret);
    case 6:
      return difsma(iret);
    case 7:
      if (qgsm_settings.chains_mode == 1) chains(iret);
      if (iret == 0 && qgsm_settings.chains_mode == 0) cylin(iret);
      return;
    case 8:
      return binar(iret);
    case 10:
      return regtri(iret);
    case 11:
      return doubdi(iret);
    default:
      iret = 1;
  }
}

double plab_for(double w, double m1, double m2) {
  const double e1 = (w * w - m1 * m1 - m2 * m2) / (2.0 * m2);
  return std::sqrt(e1 * e1 - m1 * m1);
}

// Charge, baryon number, strangeness and four-momentum of the CM-frame products equal those
// of the colliding pair, and every product is on its mass shell.
void expect_balanced(int32_t k1, int32_t k2, double w, int type, const std::string& what) {
  SCOPED_TRACE(what + " type " + std::to_string(type));
  const auto& pl = pptcl_block;
  int q = 0, b = 0, s = 0;
  double e = 0.0, p[3] = {0.0, 0.0, 0.0}, shell = 0.0;
  for (int32_t i = 1; i <= pl.nptcl; ++i) {
    if (pl.idcay(i) != 0) continue;
    const int32_t id = pl.ident(i);
    q += static_cast<int>(std::lround(charge(id)));
    b += ib(id);
    s += is(id);
    double p2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      p[k] += pl.pptcl(k + 1, i);
      p2 += pl.pptcl(k + 1, i) * pl.pptcl(k + 1, i);
    }
    e += pl.pptcl(4, i);
    const double ei = pl.pptcl(4, i), m = pl.pptcl(5, i);
    shell = std::fmax(shell, std::fabs(ei * ei - p2 - m * m) / std::fmax(ei * ei, 1.0));
  }
  const double tol = rescaled(type) ? 1e-5 : 1e-9;
  EXPECT_EQ(q, std::lround(charge(k1) + charge(k2)));
  EXPECT_EQ(b, ib(k1) + ib(k2));
  EXPECT_EQ(s, is(k1) + is(k2));
  EXPECT_NEAR(e, w, tol * w);
  EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 0.0, tol * w);
  EXPECT_LT(shell, 1e-9);
}

struct high_energy_case {
  int32_t k1, k2;
  const char* name;
  std::set<int> types;  // the types the choice allows for the pair
};

// At 200 GeV/c the reaction choice draws each type with its share of sigevt; the collisions
// make every allowed type, and each event conserves its quantum numbers and four-momentum.
// The final types follow the shares only up to the diagrams' own failure rates (a failed
// attempt redraws the type), so the shares are checked on the draws of the choice.
TEST_F(diagram_fixture, TypesAt200GeVFollowSigevtAndEveryEventBalances) {
  const high_energy_case cases[] = {
      {1120, 1120, "pp", {1, 3, 4, 6, 7, 8, 10, 11}},
      {-1120, 1120, "pbar p", {1, 2, 3, 4, 5, 6, 7, 10, 11}},
  };
  const double plab = 200.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cross_sections x = pair_cross_sections(c.k1, c.k2, plab);
    const double w =
        std::sqrt(2.0 * amassf(c.k2) * std::sqrt(plab * plab + amassf(c.k1) * amassf(c.k1)) +
                  amassf(c.k1) * amassf(c.k1) + amassf(c.k2) * amassf(c.k2));
    std::map<int, int> made;
    for (int ev = 0; ev < 300; ++ev) {
      collide(c.k1, c.k2, plab, x);
      ASSERT_EQ(collision_words.ierrcol, 0);
      ASSERT_GT(pptcl_block.nptcl, 0);
      const int type = reaction_type();
      ++made[type];
      expect_balanced(c.k1, c.k2, w, type, "event " + std::to_string(ev));
    }
    for (const auto& [t, n] : made) EXPECT_TRUE(c.types.count(t)) << "type " << t << " made";
    // Rare types (two-body reactions, the undeveloped cylinder) seldom turn up in a few hundred
    // events: each allowed type is drawn by the choice and its diagram run on the collision
    // record until it succeeds, as the driver does.
    const auto base = qgsm_settings;
    for (int t : c.types) {
      int ok = 0;
      for (int k = 0; k < 100000 && ok < 20; ++k) {
        qgsm_settings = base;
        qgsm_settings.reaction_on.fill(1);
        sigin();
        reactl();
        if (reaction_type() != t) continue;
        pptcl_block.nptcl = 0;
        cascade_nuclei.qgsm_switch = 0;
        int32_t iret = 0;
        run_type(t, iret);
        if (iret != 0) continue;
        ++ok;
        expect_balanced(c.k1, c.k2, w, t, "diagram alone");
      }
      EXPECT_EQ(ok, 20) << "type " << t;
    }
    qgsm_settings = base;

    // The candidates of the last collision stand for every collision of this pair and momentum.
    std::map<int, double> share;
    const auto& cl = candidate_list;
    for (int32_t k = 1; k <= cl.nsigs; ++k) share[cl.isigs(2, k) % 10000] += cl.sigs(k);
    const double sigevt = cl.sigevt;
    std::set<int> offered;
    for (const auto& [t, sg] : share) offered.insert(t);
    EXPECT_EQ(offered, c.types);
    const auto record = qgsm_settings;
    std::map<int, int> drawn;
    const int draws = 4000;
    for (int k = 0; k < draws; ++k) {
      qgsm_settings = record;
      qgsm_settings.reaction_on.fill(1);
      sigin();
      reactl();
      ++drawn[reaction_type()];
    }
    EXPECT_DOUBLE_EQ(candidate_list.sigevt, sigevt);
    for (const auto& [t, sg] : share)
      kvtest::expect_frequency(drawn[t], draws, sg / sigevt, ("type " + std::to_string(t)).c_str());
  }
}

// Meson pairs and K- p above the switch energy, and antiproton-proton from 0.1 to 5 GeV/c:
// every collision balances.
TEST_F(diagram_fixture, MesonPairsAndAntiprotonsBalance) {
  struct pair_at {
    int32_t k1, k2;
    double w, plab;  // sqrt(s) in GeV when plab is 0
    const char* name;
  } cases[] = {
      {120, -120, 5.0, 0.0, "pi+ pi- 5 GeV"},      {120, -120, 20.0, 0.0, "pi+ pi- 20 GeV"},
      {-120, 1120, 5.0, 0.0, "pi- p 5 GeV"},       {-120, 1120, 20.0, 0.0, "pi- p 20 GeV"},
      {-130, 1120, 5.0, 0.0, "K- p 5 GeV"},        {-130, 1120, 20.0, 0.0, "K- p 20 GeV"},
      {-1120, 1120, 0.0, 0.1, "pbar p 0.1 GeV/c"}, {-1120, 1120, 0.0, 0.5, "pbar p 0.5 GeV/c"},
      {-1120, 1120, 0.0, 1.0, "pbar p 1 GeV/c"},   {-1120, 1120, 0.0, 2.0, "pbar p 2 GeV/c"},
      {-1120, 1120, 0.0, 5.0, "pbar p 5 GeV/c"},
  };
  for (const auto& c : cases) {
    const double m1 = amassf(c.k1), m2 = amassf(c.k2);
    const double plab = c.plab > 0.0 ? c.plab : plab_for(c.w, m1, m2);
    const double w = std::sqrt(m1 * m1 + m2 * m2 + 2.0 * m2 * std::sqrt(plab * plab + m1 * m1));
    const cross_sections x = pair_cross_sections(c.k1, c.k2, plab);
    for (int ev = 0; ev < 150; ++ev) {
      collide(c.k1, c.k2, plab, x);
      ASSERT_EQ(collision_words.ierrcol, 0) << c.name;
      ASSERT_GT(pptcl_block.nptcl, 0) << c.name;
      expect_balanced(c.k1, c.k2, w, reaction_type(), c.name);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
