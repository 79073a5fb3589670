#include "hadron/string_diagrams.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "collision_settings.hpp"
#include "hadron/chain_fragmentation.hpp"
#include "hadron/collision_entry.hpp"
#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/parton_samplers.hpp"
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
void doublo(int32_t& iret);
}  // namespace kv

namespace {

using namespace kv;

// Settings of the generator's hadron-nucleon collisions in the CM frame, restored afterwards.
using diagram_fixture = kvtest::collision_settings<4242, 16>;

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

double two_body_p2_of(double w, double a, double b) {
  return ((w * w - a * a - b * b) * (w * w - a * a - b * b) - 4.0 * a * a * b * b) / (4.0 * w * w);
}

double plab_for(double w, double m1, double m2) {
  const double e1 = (w * w - m1 * m1 - m2 * m2) / (2.0 * m2);
  return std::sqrt(e1 * e1 - m1 * m1);
}

// Charge, baryon number, strangeness and four-momentum of the CM-frame products equal those
// of the colliding pair, and every product is on its mass shell.
void expect_balanced(int32_t k1, int32_t k2, double w, int type, const std::string& what,
                     int32_t first = 1) {
  SCOPED_TRACE(what + " type " + std::to_string(type));
  const auto& pl = pptcl_block;
  int q = 0, b = 0, s = 0;
  double e = 0.0, p[3] = {0.0, 0.0, 0.0}, shell = 0.0;
  for (int32_t i = first; i <= pl.nptcl; ++i) {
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

// The collision record of a pair at rest in its CM frame with total energy w.
void set_record(int32_t k1, int32_t k2, double w) {
  auto& st = qgsm_settings;
  st.idpair(1) = k1;
  st.idpair(2) = k2;
  st.amcoll(1) = amassf(k1);
  st.amcoll(2) = amassf(k2);
  st.ecm = w;
  st.scm = w * w;
  st.ecmhalf = w / 2.0;
  st.pcm = std::sqrt(two_body_p2_of(w, st.amcoll(1), st.amcoll(2)));
  pptcl_block.nptcl = 0;
  cascade_nuclei.qgsm_switch = 0;
  annihilation_mode.ianmode = 0;
}

using diagram_fn = void (*)(int32_t&);

// With 490 to 498 rows in use a diagram either fits its products into the list, balanced, or
// reports failure and leaves the rows as it found them, never a silent loss of energy. Each
// needs at least three rows (a system of two hadrons and a leading one, or two chains and two
// leading hadrons), so with two rows or fewer left every call fails.
TEST_F(diagram_fixture, FullListFailsTheDiagramsAndKeepsTheRows) {
  const struct {
    diagram_fn f;
    const char* name;
    int type;
  } cases[] = {{difsma, "difsma", 6},  {diftri, "diftri", 1}, {douby, "douby", 11},
               {regtri, "regtri", 10}, {uncyli, "uncyli", 3}, {doublo, "doublo", 11}};
  for (const auto& c : cases) {
    int fits = 0;
    for (int rep = 0; rep < 5; ++rep)
      for (int32_t n0 = 490; n0 <= 498; ++n0) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(n0));
        set_record(1120, 1120, 19.4);
        pptcl_block.nptcl = n0;
        int32_t iret = 0;
        c.f(iret);
        if (n0 >= max_products - 2) {
          EXPECT_EQ(iret, 1);
        }
        if (iret != 0) {
          EXPECT_EQ(pptcl_block.nptcl, n0);
          continue;
        }
        ++fits;
        ASSERT_LE(pptcl_block.nptcl, max_products);
        expect_balanced(1120, 1120, 19.4, c.type, c.name, n0 + 1);
      }
    EXPECT_GT(fits, 0) << c.name;
  }
}

// Pairs that cannot make a diagram end its bounded attempts with a failure and leave the list
// as found: no common flavour (twoshe, planar, planar's diquark draw); hadrons given masses
// below their products', so that every chain set fails or cannot be rescaled (the restart
// caps of twoshe, threes and diftri, and annih passing the failure on); and a side hadron of
// 1 TeV, which outweighs any partons whose light-cone fractions sum to 1, so that the energy
// balance has no root in [0, 15] GeV^2 (the root searches of ptquar and threes).
TEST_F(diagram_fixture, ImpossiblePairsEndTheirAttemptsWithFailure) {
  struct impossible {
    int32_t k1, k2;
    double w, m1, m2;  // GeV; masses 0: the hadrons' own
    diagram_fn f;
    int32_t ianmode, chains_mode;
    const char* name;
  } cases[] = {
      {-1120, 3331, 10.0, 0.0, 0.0, twoshe, 1, 1, "twoshe pbar Omega-"},
      {-1120, 3331, 10.0, 0.0, 0.0, planar, 1, 1, "planar pbar Omega- (diquark draw)"},
      {-1120, 3331, 10.0, 0.0, 0.0, planar, 0, 1, "planar pbar Omega-"},
      {-1120, 1120, 0.25, 0.1, 0.1, twoshe, 1, 1, "twoshe below two mesons"},
      {-1120, 1120, 0.25, 0.1, 0.1, threes, 1, 0, "threes below three mesons"},
      {-1120, 1120, 0.25, 0.1, 0.1, annih, 0, 0, "annih below three mesons"},
      {1120, 1120, 1.31, 0.5, 0.5, diftri, 0, 1, "diftri below nucleon and pion"},
      {-1120, 1120, 19.4, 1000.0, 0.0, threes, 1, 0, "threes, no root"},
      {-1120, 1120, 19.4, 1000.0, 0.0, annih, 0, 0, "annih, no root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_record(c.k1, c.k2, c.w);
    if (c.m1 > 0.0) qgsm_settings.amcoll(1) = c.m1;
    if (c.m2 > 0.0) qgsm_settings.amcoll(2) = c.m2;
    annihilation_mode.ianmode = c.ianmode;
    qgsm_settings.chains_mode = c.chains_mode;
    collision_words.sigan = 10.0;
    diagram_cross_sections.crosd.fill(0.0);  // no one- or two-sheet share below the switch
    pptcl_block.nptcl = 3;
    int32_t iret = 0;
    c.f(iret);
    EXPECT_EQ(iret, 1);
    EXPECT_EQ(pptcl_block.nptcl, 3);
  }
  set_record(1120, 1120, 19.4);
  auto& sc = qgsm_sea_chains;
  sc.nca = sc.ncb = 1;
  sc.iflval(1, 1) = 1;
  sc.iflval(1, 2) = 0;
  sc.iflval(1, 3) = 1200;
  xquark(0, static_cast<double>(0.015f) / 19.4, 1.0, 0.5, 2.5, 1);
  qgsm_settings.amcoll(1) = 1000.0;
  int32_t iret = 0;
  ptquar(0, iret);
  EXPECT_EQ(iret, 1);
}

// Anti-Lambda and proton share the pair ud, so the annihilation takes the one-sheet (planar)
// branch with its share of the annihilation cross section; that event is one chain without
// rescaling and conserves exactly.
TEST_F(diagram_fixture, AntiLambdaProtonTakesTheOneSheetBranch) {
  const double w = 10.0;
  int planar_events = 0, events = 0;
  for (int k = 0; k < 400; ++k) {
    set_record(-2130, 1120, w);
    collision_words.sigan = 1.0;  // small: the one-sheet share 300 s^-1.5 / sigan is 0.3
    qgsm_settings.chains_mode = 1;
    int32_t iret = 0;
    annih(iret);
    if (iret != 0) continue;
    ++events;
    bool one_sheet = true;
    for (int32_t i = 1; i <= pptcl_block.nptcl; ++i)
      one_sheet = one_sheet && pptcl_block.iorig(i) == 15;
    if (!one_sheet) continue;
    ++planar_events;
    expect_balanced(-2130, 1120, w, 2, "one sheet");
  }
  ASSERT_GT(events, 300);
  kvtest::expect_frequency(planar_events, events, 0.3, "one-sheet share");
}

// In planar mode a chain within 0.01 GeV of its lightest hadron becomes that hadron with the
// chain's own mass and energy, so that the one-row event conserves exactly; it is on shell.
TEST_F(diagram_fixture, PlanarSingleHadronKeepsTheChainsMass) {
  cascade_nuclei.qgsm_switch = 1;
  chain_words.amq2(1) = chain_words.amq2(2) = 0.0;
  chain_words.nosingle = 0;
  qgsm_settings.pcm = 1.0;
  for (double m : {0.1396, 0.142, 0.145}) {
    if (m <= amass(120)) continue;
    pptcl_block.nptcl = 0;
    const double x = m / 2.0;  // mass^2 = 4 x1 x2 pcm^2 for two massless ends
    int32_t nout = 0, iret = 0;
    xcorr(1, -2, 0.0, 0.0, 0.0, 0.0, x, x, -1.0, nout, iret);
    ASSERT_EQ(iret, 0) << m;
    ASSERT_EQ(nout, 1) << m;
    const auto& pp = pptcl_block.pptcl;
    EXPECT_EQ(pptcl_block.ident(1), 120);
    EXPECT_NEAR(pp(5, 1), m, 1e-12);
    EXPECT_NEAR(pp(4, 1), m, 1e-12);
    EXPECT_NEAR(pp(3, 1), 0.0, 1e-15);
  }
  // Above the 0.01 GeV window the chain is fragmented as a cluster of two hadrons.
  pptcl_block.nptcl = 0;
  int32_t nout = 0, iret = 0;
  const double x = (amass(120) + 0.05) / 2.0;
  xcorr(1, -2, 0.0, 0.0, 0.0, 0.0, x, x, -1.0, nout, iret);
  EXPECT_TRUE(iret == 1 || nout >= 2);
}

// The multi-chain rows carry 10 npom + 7, or 10 npom + 25 in annihilation mode.
TEST_F(diagram_fixture, ChainsMarkTheirRowsWithTheNumberOfCylinders) {
  const struct {
    int32_t k1, npom, ianmode, orig;
  } cases[] = {{1120, 1, 0, 17}, {1120, 3, 0, 37}, {-1120, 1, 1, 35}, {-1120, 2, 1, 45}};
  for (const auto& c : cases) {
    int made = 0;
    for (int k = 0; k < 40; ++k) {
      set_record(c.k1, 1120, 19.4);
      annihilation_mode.ianmode = c.ianmode;
      auto& pc = pomeron_config;
      pc.npom = c.npom;
      for (int32_t i = 1; i <= c.npom; ++i) {
        pc.nac(i) = pc.nbc(i) = 1;
        pc.idnac(i) = c.k1;
        pc.idnbc(i) = 1120;
      }
      int32_t iret = 0;
      chains(iret);
      if (iret != 0) continue;
      ++made;
      for (int32_t i = 1; i <= pptcl_block.nptcl; ++i) {
        EXPECT_EQ(pptcl_block.iorig(i), c.orig);
        EXPECT_EQ(iordp_block.iordp(i), 0);
      }
      expect_balanced(c.k1, 1120, 19.4, 7, "chains");
    }
    EXPECT_GT(made, 5) << c.orig;
  }
}

}  // namespace
