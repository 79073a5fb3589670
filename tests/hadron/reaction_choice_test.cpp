#include "hadron/reaction_choice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "hadron/collision_words.hpp"
#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_cross_sections.hpp"
#include "hadron/qgsm_settings.hpp"
#include "run/random.hpp"

namespace {

using namespace kv;

struct choice_fixture : ::testing::Test {
  void SetUp() override {
    saved = qgsm_settings;
    saved_pair = cascade_pair_tables;
    setcon();
    init_ran(2024);
  }
  void TearDown() override {
    qgsm_settings = saved;
    cascade_pair_tables = saved_pair;
    collision_words.sigan = 0;
  }
  // The collision words of a pair with sqrt(s) = w and the given cross sections.
  static void pair(int32_t k1, double m1, int32_t k2, double m2, double w, double tot, double el,
                   double an = 0) {
    auto& st = qgsm_settings;
    st.idpair(1) = k1;
    st.idpair(2) = k2;
    st.amcoll(1) = m1;
    st.amcoll(2) = m2;
    st.ecm = w;
    st.scm = w * w;
    st.chains_mode = 1;
    for (int i = 1; i <= 11; ++i) st.reaction_on(i) = 1;
    cascade_pair_tables.sig_pair_tot = tot;
    cascade_pair_tables.sig_pair_el = el;
    collision_words.sigan = an;
  }
  static std::set<int> types() {
    std::set<int> t;
    for (int j = 1; j <= candidate_list.nsigs; ++j) t.insert(candidate_list.isigs(2, j) % 10000);
    return t;
  }
  static double candidate(int type) {
    for (int j = 1; j <= candidate_list.nsigs; ++j)
      if (candidate_list.isigs(2, j) % 10000 == type) return candidate_list.sigs(j);
    return -1;
  }
  qgsm_settings_block saved;
  cascade_pair_tables_block saved_pair;
};

TEST_F(choice_fixture, CandidateListsOfTelltalePairs) {
  // p p at sqrt(s) = 10 GeV: no planar, no annihilation; the cylinder takes the rest.
  pair(1120, 0.938, 1120, 0.938, 10.0, 39.0, 9.0);
  sigin();
  auto t = types();
  EXPECT_EQ(t.count(2), 0u);
  EXPECT_EQ(t.count(5), 0u);
  EXPECT_EQ(t, (std::set<int>{1, 3, 4, 6, 7, 8, 10, 11}));
  double others = 0;
  for (int j = 1; j <= candidate_list.nsigs - 1; ++j) others += candidate_list.sigs(j);
  EXPECT_NEAR(candidate(7), 39.0 - others, 1e-12);
  EXPECT_NEAR(candidate_list.sigevt, 39.0, 1e-12);
  EXPECT_EQ(candidate_list.isigs(1, 1), 10000 * 1120 + 1120);
  EXPECT_EQ(cylinder_distributions.pomgen(cylinder_distributions.npomax), 1.0);

  // pbar p: planar possible (u against anti-u), annihilation, no two-body.
  pair(-1120, 0.938, 1120, 0.938, 10.0, 50.0, 10.0, 12.0);
  sigin();
  t = types();
  EXPECT_EQ(t.count(8), 0u);
  EXPECT_EQ(t.count(2), 1u);
  EXPECT_EQ(t.count(5), 1u);
  EXPECT_EQ(candidate_list.isigs(2, 1) / 10000, 2);  // first code negative
  EXPECT_NEAR(cylinder_distributions.poagen(cylinder_distributions.npomax), 1.0, 1e-15);

  // pi+ pi-: planar possible; types 1, 3, 8, 10, 11 impossible; no chains.
  pair(120, 0.1396, -120, 0.1396, 10.0, 20.0, 4.0);
  sigin();
  t = types();
  EXPECT_EQ(t.count(2), 1u);
  for (int k : {1, 3, 8, 10, 11}) EXPECT_EQ(t.count(k), 0u) << k;
  EXPECT_EQ(qgsm_settings.chains_mode, 0);

  // Two antibaryons below the switch energy: no planar candidate, yet the low-energy planar
  // cross section is taken off the cylinder.
  pair(-1120, 0.938, -1220, 0.9396, 3.0, 40.0, 10.0);
  diagram_cross_sections.crosd(1) = 1;
  diagram_cross_sections.crosd(2) = 2;
  diagram_cross_sections.crosd(3) = 3;
  diagram_cross_sections.crosd(4) = 4;
  diagram_cross_sections.crosd(5) = 5;
  diagram_cross_sections.difrat = 0.5;
  sigin();
  t = types();
  EXPECT_EQ(t.count(2), 0u);
  double registered = 0;
  for (int j = 1; j <= candidate_list.nsigs; ++j)
    if (candidate_list.isigs(2, j) % 10000 != 7) registered += candidate_list.sigs(j);
  if (t.count(7) != 0) {
    EXPECT_NEAR(candidate(7), 40.0 - registered - 4.0, 1e-12);
  }
  for (int k : {1, 2, 3, 4, 5}) diagram_cross_sections.crosd(k) = 0;
}

TEST_F(choice_fixture, DrawsFollowTheCandidateWeights) {
  pair(1120, 0.938, 1120, 0.938, 10.0, 39.0, 9.0);
  sigin();
  cascade_pair_tables.elastic_switch = 1;
  qgsm_settings.chains_mode = 0;
  const int32_t n = candidate_list.nsigs;
  int counts[12] = {};
  constexpr int draws = 20000;
  for (int i = 0; i < draws; ++i) {
    reactl();
    int on = 0;
    for (int k = 1; k <= 11; ++k)
      if (qgsm_settings.reaction_on(k) != 0) {
        ++counts[k];
        ++on;
      }
    ASSERT_EQ(on, 1);
  }
  for (int j = 1; j <= n; ++j) {
    const int type = candidate_list.isigs(2, j) % 10000;
    const double p = candidate_list.sigs(j) / candidate_list.sigevt;
    EXPECT_LE(std::fabs(counts[type] - draws * p), 3 * std::sqrt(draws * p * (1 - p))) << type;
  }
  // An inelastic collision asked for when only elastic scattering weighs anything: the draw
  // gives up after its attempts with no switch on instead of repeating for ever.
  cascade_pair_tables.elastic_switch = 0;
  for (int j = 1; j <= candidate_list.nsigs; ++j)
    if (candidate_list.isigs(2, j) % 10000 != 4) candidate_list.sigs(j) = 0;
  reactl();
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(qgsm_settings.reaction_on(k), 0);
  qgsm_settings.chains_mode = 1;
  reacth();
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(qgsm_settings.reaction_on(k), 0);
}

TEST_F(choice_fixture, LowEnergyDiagramsAndTypre) {
  // p n at p_lab = 3 GeV/c: the five diagram cross sections add up to total minus elastic.
  const double mp = 0.93828, mn = 0.93957, p = 3.0;
  double tot, el;
  crosec(1, 1120, 1220, 0, 0, p, mp, 0, 0, 0, mn, tot, 0);
  crosec(0, 1120, 1220, 0, 0, p, mp, 0, 0, 0, mn, el, 0);
  cascade_pair_tables.sig_pair_tot = tot;
  cascade_pair_tables.sig_pair_el = el;
  farray<int32_t, 5> idiag;
  parcro(0, idiag, 0, 1120, 1220, 0, 0, p, mp, 0, 0, 0, mn);
  const auto& cr = diagram_cross_sections.crosd;
  double sum = 0;
  for (int k = 1; k <= 5; ++k) {
    EXPECT_GE(cr(k), 0.0);
    sum += cr(k);
  }
  EXPECT_NEAR(sum, tot - el, 1e-9);
  EXPECT_NEAR(pairkin.plab, p, 2e-3);

  // typre chooses exactly one channel with the frequencies of the diagram shares.
  cascade_pair_tables.elastic_switch = 0;
  int counts[5] = {};
  constexpr int draws = 20000;
  const double w = 2.9;
  for (int i = 0; i < draws; ++i) {
    int32_t iel, j1, j2, j3, j4;
    double st = tot, se = el;
    typre(37, mp, 38, mn, w, iel, j1, j2, j3, j4, st, se);
    ASSERT_EQ(iel, 0);
    ASSERT_LE(j1 + j2 + j3 + j4, 1);
    ++counts[j4 ? 0 : (j3 ? 1 : (j1 ? 2 : (j2 ? 3 : 4)))];
  }
  const double share[5] = {cr(1), cr(4), cr(2), cr(3), cr(5)};  // two-body, planar, diff, unc
  for (int k = 0; k < 5; ++k) {
    const double q = share[k] / (tot - el);
    EXPECT_LE(std::fabs(counts[k] - draws * q), 3 * std::sqrt(draws * q * (1 - q)) + 1e-9) << k;
  }
  EXPECT_EQ(vector_meson_fraction.cmix_data, static_cast<double>(0.75f));

  // A Delta+ on a neutron below 3 GeV: only the two-body channel, with Delta N -> N N.
  for (int i = 0; i < 200; ++i) {
    int32_t iel, j1, j2, j3, j4;
    double st = 40, se = 10;
    typre(46, 1.232, 38, mn, 2.5, iel, j1, j2, j3, j4, st, se);
    EXPECT_EQ(j1 + j2 + j3, 0);
    EXPECT_EQ(se, 40 - crndnn(2.5 * 2.5, 1));
  }
  for (int k = 1; k <= 5; ++k) diagram_cross_sections.crosd(k) = 0;
}

TEST_F(choice_fixture, DiagramRemaindersStayNonNegative) {
  // The cylinder remainder of the diagram choice for pion, kaon, nucleon and antinucleon pairs
  // (the K N two-body value up to 1 GeV/c and N N -> N Delta near 1.4 GeV/c exceed the
  // inelastic cross sections of K+ p and N N there, so those ranges start higher).
  struct pr {
    int32_t k1;
    double m1;
    int32_t k2;
    double m2, pmin;
  };
  const pr pairs[] = {{120, 0.13957, 1120, 0.93828, 0.6},   {-120, 0.13957, 1120, 0.93828, 0.6},
                      {130, 0.49367, 1120, 0.93828, 1.3},   {-130, 0.49367, 1120, 0.93828, 0.8},
                      {-1120, 0.93828, 1120, 0.93828, 0.3}, {1120, 0.93828, 1120, 0.93828, 1.9},
                      {1120, 0.93828, 1220, 0.93957, 1.9}};
  for (const pr& q : pairs)
    for (double p = q.pmin; p < 9.8; p += 0.05) {
      double tot, el, an;
      crosec(1, q.k1, q.k2, 0, 0, p, q.m1, 0, 0, 0, q.m2, tot, 0);
      crosec(0, q.k1, q.k2, 0, 0, p, q.m1, 0, 0, 0, q.m2, el, 0);
      crosec(3, q.k1, q.k2, 0, 0, p, q.m1, 0, 0, 0, q.m2, an, 0);
      cascade_pair_tables.sig_pair_tot = tot;
      cascade_pair_tables.sig_pair_el = el;
      collision_words.sigan = an;
      farray<int32_t, 5> idiag;
      parcro(1, idiag, 1, q.k1, q.k2, 0, 0, p, q.m1, 0, 0, 0, q.m2);
      for (int k = 1; k <= 5; ++k) idiag(k) = k;
      crodia(pairkin, 1, idiag, q.k1);
      const int rest = q.k1 == -1120 ? 3 : 5;
      EXPECT_GE(diagram_cross_sections.crosd(rest), -1e-9) << q.k1 << " at " << p;
    }
}

// ghgh00 is the two-meson restriction as a routine: the types 1, 3, 5, 8, 10 and 11 become
// impossible and their switches go off; the others keep theirs.
TEST(ReactionChoice, TwoMesonRestrictionRoutine) {
  const auto saved = kv::qgsm_settings.reaction_on;
  kv::farray<int32_t, kv::n_reaction_types> p;
  for (int t = 1; t <= kv::n_reaction_types; ++t) {
    p(t) = 1;
    kv::qgsm_settings.reaction_on(t) = 1;
  }
  kv::ghgh00(p);
  const std::set<int> off = {1, 3, 5, 8, 10, 11};
  for (int t = 1; t <= kv::n_reaction_types; ++t) {
    EXPECT_EQ(p(t), off.count(t) ? 0 : 1) << t;
    EXPECT_EQ(kv::qgsm_settings.reaction_on(t), off.count(t) ? 0 : 1) << t;
  }
  kv::qgsm_settings.reaction_on = saved;
}

}  // namespace
