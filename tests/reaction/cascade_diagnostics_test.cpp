#include "reaction/cascade_diagnostics.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "reaction/cascade.hpp"
#include "reaction/cascade_blocks.hpp"
#include "run/interaction_scalars.hpp"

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

// A cascade state of two particles (a pi+ and a proton) and three target nucleons.
void small_state() {
  auto& m = kv::memorx;
  const double rows[2][9] = {{1, 2, 3, 0.1, 0.0, 0.3, 0, 0.2, 0.14},
                             {-1, 0, 2, 0.0, 0.2, 0.1, 0, 0.05, 0.94}};
  const int32_t ids[2] = {120, 1120};
  for (int p = 1; p <= 2; ++p) {
    for (int w = 1; w <= 9; ++w) m.pme(w, p) = rows[p - 1][w - 1];
    m.ime(1, p) = 1;
    m.ime(2, p) = 0;
    m.ime(3, p) = 0;
    m.ime(4, p) = p == 2 ? 1 : 0;
    m.ime(5, p) = 0;
    kv::idpme_block.idpme(p) = ids[p - 1];
  }
  for (int i = 1; i <= 3; ++i) {
    for (int a = 1; a <= 3; ++a) kv::cascade_nuclei.xc(2, i, a) = 0.5 * i + a;
    kv::cascade_nuclei.iz(2, i) = i % 2;
  }
  kv::interaction_scalars.acas(2) = 11;
  kv::interaction_scalars.zcas(2) = 5;
  kv::cascade_work.ncoll = 4;
}

TEST(Shockf, SnapshotAtAPresetTimeHoldsStateParticlesAndNucleons) {
  auto& d = kv::cascade_diagnostics;
  d = kv::cascade_diagnostics_block{};
  small_state();
  d.shock_times(1) = 5.0;
  kv::shockf(12.0, 18.0, 0, 3, 2, 1);  // flag 1: nothing
  kv::shockf(18.0, 24.0, 0, 3, 2, 0);  // no preset time between 6 and 8
  EXPECT_EQ(d.up2_fill, 0);
  kv::shockf(12.0, 18.0, 0, 3, 2, 0);
  const auto& up2 = kv::cascade_pair_tables.up2;
  ASSERT_EQ(d.up2_fill, 29 + 2 * 11 + 3 * 4);
  EXPECT_EQ(d.up2_records, 1);
  EXPECT_EQ(up2(1), 5.0f);    // the snapshot time
  EXPECT_EQ(up2(2), 2.0f);    // particles
  EXPECT_EQ(up2(4), 3.0f);    // nucleons of the target
  EXPECT_EQ(up2(11), 11.0f);  // target residue A
  EXPECT_EQ(up2(29), 4.0f);   // accepted events
  EXPECT_EQ(up2(30), 1.0f);   // first particle, x
  EXPECT_EQ(up2(40), 120.0f);
  EXPECT_EQ(up2(51), 1120.0f);
  EXPECT_EQ(up2(52), 1.5f);  // first target nucleon, x
  EXPECT_EQ(up2(55), 1.0f);  // a proton
  kv::colec(2);
  EXPECT_EQ(d.up2_fill, 63 + 29 + 2 * 11);
  EXPECT_EQ(d.up2_records, 2);
}

// upacov takes the finished particles (here the pi+; the proton may still be held by the
// residue) or all of them, and keeps the memory consistent: the last entry fills the gap.
TEST(Upacov, MovesTheFinishedParticlesOutOfTheMemory) {
  small_state();
  auto& tt = kv::cascade_time_tables;
  auto& cw = kv::cascade_work;
  for (int p = 1; p <= 2; ++p) tt.myp(p) = tt.myt(p) = tt.myy(p) = 0;
  cw.tborn(1) = 2.0;
  cw.sqrts_origin(1) = 1.25;
  kv::cascade_pair_tables.tcasc = 6.0;
  kv::cascade_pair_tables.npair = 0;
  int32_t mv = 2, nout = -1;
  kv::upacov(mv, nout, 0, 0, 3);
  EXPECT_EQ(nout, 1);
  ASSERT_EQ(mv, 1);
  EXPECT_EQ(kv::idpme_block.idpme(1), 1120);  // the proton moved into the freed entry
  EXPECT_EQ(kv::memorx.pme(9, 1), 0.94);
  const auto& up1 = tt.up1;
  EXPECT_EQ(up1(1), 120.0f);
  EXPECT_EQ(up1(4), 0.2f);  // kinetic energy
  // Position at creation: back along v = p / E = (0.1, 0, 0.3) / 0.34 over 4 fm/c.
  EXPECT_FLOAT_EQ(up1(5), static_cast<float>(1.0 - 0.1 / 0.34 * 4.0));
  EXPECT_FLOAT_EQ(up1(7), static_cast<float>(3.0 - 0.3 / 0.34 * 4.0));
  EXPECT_EQ(up1(10), 0.3f);
  EXPECT_EQ(up1(11), 1.25f);
  kv::upacov(mv, nout, 1, 0, 3);
  EXPECT_EQ(nout, 1);
  EXPECT_EQ(mv, 0);
  EXPECT_EQ(up1(1), 1120.0f);
}

}  // namespace
