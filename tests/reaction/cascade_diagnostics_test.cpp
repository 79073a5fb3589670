#include "reaction/cascade_diagnostics.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "reaction/cascade.hpp"

namespace {

TEST(Dhist, BinsUnderflowOverflowAndSums) {
  // Range 0..10 in bins of 2.5 over 9 words: bins 1..4, then the five special words.
  struct row {
    double x, w;
    int word;  // word that receives w (1-based)
    bool in_range;
  };
  const row rows[] = {{-1.0, 2.0, 5, false},
                      {0.0, 1.0, 1, true},
                      {9.99, 3.0, 4, true},
                      {10.0, 1.5, 7, false},
                      {5.0, 0.5, 3, true}};
  for (const row& r : rows) {
    double rx[9] = {};
    kv::dhist1(r.x, 0.0, 10.0, 2.5, rx, 9, r.w);
    EXPECT_EQ(rx[r.word - 1], r.w) << r.x;
    EXPECT_EQ(rx[8], r.x * r.w) << r.x;
    EXPECT_EQ(rx[5], r.in_range ? r.w : 0.0) << r.x;
    EXPECT_EQ(rx[7], r.in_range ? r.x * r.w : 0.0) << r.x;
  }
  // Column 2 of a 9 by 3 table and column (2, 3) of a 9 by 2 by 3 array.
  double m[27] = {}, a[54] = {};
  kv::dhist3(1.0, 0.0, 10.0, 2.5, m, 9, 3, 1.0, 2);
  EXPECT_EQ(m[9], 1.0);
  kv::dhist4(1.0, 0.0, 10.0, 2.5, a, 9, 2, 3, 1.0, 2, 3);
  EXPECT_EQ(a[(2 * 2 + 1) * 9], 1.0);
  // dhist2 adds x unweighted to its sum words.
  double c[18] = {};
  kv::dhist2(4.0, 0.0, 10.0, 2.5, c, 9, 3.0, 2);
  EXPECT_EQ(c[9 + 1], 3.0);
  EXPECT_EQ(c[9 + 8], 4.0);
  EXPECT_EQ(c[9 + 7], 4.0);
}

TEST(Htforl, UnpreparedRangesSendEverythingToOverflowAndClassEdgesAreSkipped) {
  auto& d = kv::cascade_diagnostics;
  d = kv::cascade_diagnostics_block{};
  kv::memorx.ime(5, 7) = 0;
  kv::cascade_pair_tables.clider(7) = 0.5;  // class 3
  kv::htforl(7, 1.0);
  EXPECT_EQ(d.formation[0].rx(18, 3), 1.0);  // overflow word of the class column
  EXPECT_EQ(d.formation_sums[0](1, 3), 1.0);
  EXPECT_EQ(d.formation_sums[0](2, 3), 1.0);
  // A resonance goes to the second table.
  kv::memorx.ime(5, 7) = 100;
  kv::htforp(7, 1.0);
  EXPECT_EQ(d.proper[1].rx(18, 3), 1.0);
  kv::memorx.ime(5, 7) = 0;
  // A clider exactly on a class edge is not recorded anywhere.
  for (float edge : {0.1f, 0.4f, 0.6f, 0.8f}) {
    const auto before = d;
    kv::cascade_pair_tables.clider(7) = static_cast<double>(edge);
    kv::htforl(7, 1.0);
    kv::htforp(7, 1.0);
    for (int t = 0; t < 2; ++t)
      for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(d.formation[t].rx(18, c), before.formation[t].rx(18, c)) << edge;
        EXPECT_EQ(d.proper[t].rx(18, c), before.proper[t].rx(18, c)) << edge;
        EXPECT_EQ(d.formation_sums[t](2, c), before.formation_sums[t](2, c)) << edge;
      }
  }
}

TEST(Kinemr, ProperTimeOfAParticleAtRestAtTheOrigin) {
  auto& pme = kv::memorx.pme;
  for (int w = 1; w <= 9; ++w) pme(w, 3) = 0.0;
  pme(7, 3) = 2.0;
  pme(9, 3) = 0.14;
  pme(8, 3) = 0.14;  // gamma = 2
  kv::cascade_pair_tables.clider(3) = 1.0;
  double out[3] = {1, 1, 1}, tk = 0;
  const double vcm[3] = {0.0, 0.0, 0.0};
  kv::kinemr(vcm, 3, out, tk);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_DOUBLE_EQ(tk, 4.0);
}

TEST(Tevolv, CollisionsBetweenCascadeParticlesFillAllFourColumns) {
  auto& d = kv::cascade_diagnostics;
  d = kv::cascade_diagnostics_block{};
  kv::tevolv(0.3, 10.0, 1);
  kv::tevolv(0.5, 10.0, 2);
  const auto& rx = d.event_times.rx;
  EXPECT_EQ(rx(18, 1), 2.0);
  EXPECT_EQ(rx(18, 2), 0.8);
  EXPECT_EQ(rx(18, 3), 1.0);
  EXPECT_EQ(rx(18, 4), 0.5);
  EXPECT_EQ(rx(20, 2), 0.8);  // log10(10) = 1 weighted by the energies
}

TEST(Wtap10DeathTest, EndsTheRunWithStatus70) {
  EXPECT_EXIT(kv::wtap10(), testing::ExitedWithCode(70), "WTAP10 called");
}

}  // namespace
