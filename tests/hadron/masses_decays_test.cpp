/*
 * Covers the mass and width tables, the sampling of resonance masses, decays of single rows and
 * the rescaling of several rows to a given four-momentum. Data passes through globals: a test
 * writes a parent into pptcl_block, decay appends the daughters behind it and reports the mode,
 * and the checks read those rows back. With mode_switch at 1 amass samples resonance masses, while
 * amassf keeps to the table. The decay table is rebuilt with setdky after the settings change,
 * both inside a test and when the fixture restores them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "run/random.hpp"

namespace {

using namespace kv;

// Widens a single-precision literal without changing its value. The exact comparisons need this,
// since 0.93828f and 0.93828 differ once both are doubles.
constexpr double sp(float v) { return static_cast<double>(v); }

struct decay_fixture : ::testing::Test {
  void SetUp() override {
    saved = qgsm_settings;
    saved_flags = qgsm_event_flags;
    setcon();
    setdky(0);
    init_ran(4711);
    pptcl_block.nptcl = 0;
  }
  void TearDown() override {
    // Settings go back first, so that setdky rebuilds the decay table under the restored values.
    qgsm_settings = saved;
    qgsm_event_flags = saved_flags;
    setdky(0);
  }
  // Puts one row with code, mass and momentum (energy from the mass) into an empty list.
  static void one_row(int32_t code, double m, double px, double py, double pz) {
    auto& pl = pptcl_block;
    pl.nptcl = 1;
    pl.ident(1) = code;
    pl.idcay(1) = 0;
    pl.pptcl(1, 1) = px;
    pl.pptcl(2, 1) = py;
    pl.pptcl(3, 1) = pz;
    pl.pptcl(5, 1) = m;
    pl.pptcl(4, 1) = std::sqrt(px * px + py * py + pz * pz + m * m);
    // Entries 6 to 9 get distinct non-zero values, 3.0 to 4.5, so that an entry a daughter takes
    // from its parent can be told from a cleared one.
    for (int i = 6; i <= 9; ++i) pl.pptcl(i, 1) = 0.5 * i;
  }
  qgsm_settings_block saved;
  qgsm_event_flags_block saved_flags;
};

TEST(HadronMasses, TableMassesAndWidths) {
  qgsm_event_flags.mode_switch = 0;
  struct row {
    int32_t id;
    double m;
  };
  // Composed masses are written as sums, because EXPECT_EQ allows no rounding difference and a
  // regrouped sum could miss by the last bit. Code 150 comes to about 5.01 and 151 adds 0.04 to
  // it.
  const row rows[] = {{1120, sp(0.93828f)},
                      {110, sp(0.13496f)},
                      {-120, sp(0.13957f)},
                      {20, sp(0.49767f)},
                      {-20, sp(0.49767f)},
                      {1200, sp(0.14f) + sp(0.14f) + sp(0.5f)},
                      {150, sp(0.14f) + sp(4.9f) - sp(0.03f)},
                      {151, sp(0.14f) + sp(4.9f) - sp(0.03f) + sp(0.04f)},
                      {1121, sp(1.232f)},
                      {3331, sp(1.6722f)},
                      {16, sp(1.807f)}};
  for (const row& r : rows) {
    EXPECT_EQ(amass(r.id), r.m) << r.id;
    EXPECT_EQ(amassf(r.id), r.m) << r.id;
  }
  // Published masses (Review of Particle Physics) agree within 1 MeV.
  EXPECT_NEAR(amassf(1120), 0.938272, 1e-3);
  EXPECT_NEAR(amassf(130), 0.493677, 1e-3);
  EXPECT_NEAR(amassf(2130), 1.115683, 1e-3);
  EXPECT_NEAR(amassf(331), 1.019461, 1e-3);
  EXPECT_NEAR(gamhe(121), 0.152, 1e-6);
  EXPECT_NEAR(gamhe(1111), 0.122, 1e-6);
  EXPECT_NEAR(gdm(sp(1.232f)), 0.11, 1e-7);
  EXPECT_EQ(width(0.0), 0.0);
}

TEST(HadronMasses, SampledResonancesStayInTheirRanges) {
  const auto saved = qgsm_event_flags;
  qgsm_event_flags.mode_switch = 1;
  init_ran(99);
  double first = amass(1121), differs = 0;
  int bins[32] = {};  // 20 MeV bins from 1.08 GeV
  constexpr int n = 4000;
  for (int i = 0; i < n; ++i) {
    const double d = amass(1121), r = amass(121), x = width(0.1);
    EXPECT_GT(d, 1.081);
    EXPECT_LE(d, 1.7);
    EXPECT_GT(r, 0.281);
    EXPECT_LE(r, 1.2);
    EXPECT_LE(std::fabs(x), 0.1);
    if (d != first) ++differs;
    // The 32 bins reach just past the upper limit of 1.7: (1.7 - 1.08) / 0.02 = 31. A change of
    // the limit or the bin width has to keep the index below 32.
    ++bins[static_cast<int>((d - 1.08) / 0.02)];
  }
  EXPECT_GT(differs, 0);
  // The sampled Delta masses peak at the pole, 1.232 GeV.
  int peak = 0;
  for (int b = 1; b < 32; ++b)
    if (bins[b] > bins[peak]) peak = b;
  // The tolerance accepts a peak in bins 6 to 8, with centres 1.21, 1.23 and 1.25.
  EXPECT_NEAR(1.08 + 0.02 * (peak + 0.5), 1.232, 0.03);
  EXPECT_EQ(amassf(1121), sp(1.232f));
  // Code 0 has no mass: the result is -1.0 and the global abort flag goes up, which the restore
  // below takes back.
  EXPECT_EQ(amas(0), -1.0);
  EXPECT_EQ(qgsm_event_flags.event_abort, 1);
  qgsm_event_flags = saved;
}

TEST_F(decay_fixture, EdgeCasesOfDecay) {
  // The daughters need 1.2 but the parent has only 1.0; the momentum is then 0 and not the root of
  // a negative number.
  EXPECT_EQ(dblpcm(1.0, 0.6, 0.6), 0.0);
  int32_t mode;
  one_row(110, amassf(110), 0, 0, 1);
  decay(1, mode);
  EXPECT_EQ(mode, -1);  // nopi0
  one_row(230, amassf(230), 0, 0, 1);
  decay(1, mode);
  EXPECT_EQ(mode, -1);  // noka0
  one_row(1120, amassf(1120), 0, 0, 1);
  decay(1, mode);
  EXPECT_EQ(mode, -1);  // stable

  one_row(-121, amassf(121), 0.3, 0, 0);
  decay(1, mode);
  ASSERT_GE(mode, 1);
  // The antiparticle uses the modes of 121 with conjugated daughters; 110 is its own antiparticle
  // and keeps its sign.
  EXPECT_EQ(pptcl_block.ident(2), -120);
  EXPECT_EQ(pptcl_block.ident(3), 110);
  // The daughters' row range is packed as 10000 * first + last, here 20003 for rows 2 to 3.
  EXPECT_EQ(pptcl_block.idcay(1), 10000 * 2 + 3);
  EXPECT_EQ(pptcl_block.iorig(3), 1);
  EXPECT_EQ(pptcl_block.pptcl(9, 3), pptcl_block.pptcl(9, 1));

  // A Delta++ of mass 1.1 GeV at rest: p pi+ back to back with the two-body momentum.
  one_row(1111, 1.1, 0, 0, 0);
  decay(1, mode);
  const double a = 1.1, b = sp(0.93828f), c = sp(0.13957f);
  // Two-body momentum in the parent's rest frame. The masses add up to 1.07785, just below 1.1,
  // which leaves about 0.0755 GeV/c.
  const double q = std::sqrt((a * a - (b + c) * (b + c)) * (a * a - (b - c) * (b - c))) / (2 * a);
  const auto& pp = pptcl_block.pptcl;
  EXPECT_NEAR(std::sqrt(pp(1, 2) * pp(1, 2) + pp(2, 2) * pp(2, 2) + pp(3, 2) * pp(3, 2)), q,
              1e-12);
  EXPECT_NEAR(pp(4, 2) + pp(4, 3), 1.1, 1e-12);

  // No mode fits a Delta lighter than p + pi: the row stays undecayed.
  one_row(1111, 1.0, 0, 0, 0);
  decay(1, mode);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(pptcl_block.nptcl, 1);
  EXPECT_EQ(pptcl_block.idcay(1), 0);

  // A full list: the row stays undecayed and no mode is reported.
  one_row(121, amassf(121), 0, 0, 0);
  // The parent sits so near the end of the list that its two daughters do not fit.
  pptcl_block.nptcl = max_products - 1;
  pptcl_block.ident(pptcl_block.nptcl) = 121;
  pptcl_block.pptcl(5, pptcl_block.nptcl) = amassf(121);
  decay(pptcl_block.nptcl, mode);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(pptcl_block.nptcl, max_products - 1);
}

// Sum of charge, baryon number and strangeness of the daughters and their four-momentum.
TEST_F(decay_fixture, LightParentsConserveAndFollowTheirBranchingRatios) {
  // Parent 110 decays only with nopi0 off, and the table has to be rebuilt after that change.
  qgsm_settings.nopi0 = 0;
  qgsm_event_flags.mode_switch = 1;
  setdky(0);
  const int32_t parents[] = {110,  220,  330,  121,  -121, 111,  221,  331,  131,   -131, 231,
                             -231, 1230, 1111, 1121, 1221, 2221, -1121, 1131, 1231, 2231, 1331,
                             2331, -2331, 16,  -16};
  constexpr int n = 10000;  // per parent; frequencies are checked within 3 standard deviations
  for (const int32_t parent : parents) {
    std::map<int, int> counts;
    int first_mode = 0;
    for (int ev = 0; ev < n; ++ev) {
      // The row carries the mass sampled for this event, so conservation is tested away from the
      // pole as well.
      const double m = amass(parent);
      one_row(parent, m, 0.4, -0.2, 1.5);
      const double q0 = charge(parent);
      int32_t mode;
      decay(1, mode);
      ASSERT_GE(mode, 1) << parent;
      if (first_mode == 0) first_mode = decay_table.look(1) * 0 + mode;
      ++counts[mode];
      const auto& pl = pptcl_block;
      double p4[4] = {}, q = 0;
      int b = 0, s = 0;
      for (int32_t r = 2; r <= pl.nptcl; ++r) {
        for (int i = 0; i < 4; ++i) p4[i] += pl.pptcl(i + 1, r);
        q += charge(pl.ident(r));
        b += ib(pl.ident(r));
        s += is(pl.ident(r));
        EXPECT_NEAR(pl.pptcl(4, r) * pl.pptcl(4, r) -
                        (pl.pptcl(1, r) * pl.pptcl(1, r) + pl.pptcl(2, r) * pl.pptcl(2, r) +
                         pl.pptcl(3, r) * pl.pptcl(3, r)),
                    pl.pptcl(5, r) * pl.pptcl(5, r), 1e-9);
      }
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(p4[i], pl.pptcl(i + 1, 1), 1e-9) << parent;
      EXPECT_NEAR(q, q0, 1e-12) << parent;
      EXPECT_EQ(b, ib(parent)) << parent;
      // Weak decays change strangeness; all modes here are strong or electromagnetic.
      EXPECT_EQ(s, is(parent)) << parent;
      if (parent == 221 || parent == 331) {
        if (pl.nptcl == 4) {  // three pions: Dalitz-plot weight of a vector meson
          const double m1 = pl.pptcl(5, 2), m2 = pl.pptcl(5, 3), m3 = pl.pptcl(5, 4);
          const double d12 = dot(2, 3), d13 = dot(2, 4), d23 = dot(3, 4);
          // Gram determinant of the three pion momenta. It is the same in every frame, vanishes
          // when the pions are collinear in the parent's rest frame, and may fall below zero only
          // by rounding.
          const double w = (m1 * m2 * m3) * (m1 * m2 * m3) - (m1 * d23) * (m1 * d23) -
                           (m2 * d13) * (m2 * d13) - (m3 * d12) * (m3 * d12) +
                           2 * d12 * d23 * d13;
          EXPECT_GE(w, -1e-12) << parent;
        }
      }
    }
    int32_t f1, f2, f3, js, index;
    flavor(parent, f1, f2, f3, js, index);
    const int32_t first = decay_table.look(index);
    double previous = 0;
    for (int32_t k = first;; ++k) {
      // Ratios are stored cumulatively, so a mode's share is the step from the previous entry: 0.3
      // then 1.0 would mean 0.3 and 0.7. The entry that reaches 1.0 ends the parent's list.
      const double p = decay_table.cbr(k) - previous;
      previous = decay_table.cbr(k);
      // A single mode with p = 1 has no scatter, so its count must equal n. A mode that was not
      // drawn reads as 0 from the map and is compared like the others.
      const double mean = n * p, sd = std::sqrt(n * p * (1 - p));
      // Modes closed by a sampled mass below their threshold (rho to pi pi near 0.28 GeV)
      // never occur here; every mode of these parents is open at all sampled masses.
      EXPECT_LE(std::fabs(counts[k] - mean), 3 * sd + 1e-9) << parent << " mode " << k;
      if (decay_table.cbr(k) >= 1.0) break;
    }
    (void)first_mode;
  }
}

TEST_F(decay_fixture, RescalAndBoostRoundTrips) {
  auto& pl = pptcl_block;
  pl.nptcl = 2;
  const double m[2] = {0.938, 0.14};
  const double p[2][3] = {{0.1, 0.3, -0.2}, {0.5, -0.1, 0.9}};
  for (int r = 1; r <= 2; ++r) {
    for (int i = 1; i <= 3; ++i) pl.pptcl(i, r) = p[r - 1][i - 1];
    pl.pptcl(5, r) = m[r - 1];
    pl.pptcl(4, r) = std::sqrt(p[r - 1][0] * p[r - 1][0] + p[r - 1][1] * p[r - 1][1] +
                               p[r - 1][2] * p[r - 1][2] + m[r - 1] * m[r - 1]);
  }
  // The target is laid out like a row: three momentum components, energy, mass. At rest energy and
  // mass are equal.
  farray<double, 5> target;
  target(1) = target(2) = target(3) = 0;
  target(4) = target(5) = 1.5;
  // Starting from -1, neither 0 (done) nor 1 (refused) can pass unless rescal sets it.
  int32_t iok = -1;
  rescal(1, 2, target, iok);
  EXPECT_EQ(iok, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(pl.pptcl(i, 1) + pl.pptcl(i, 2), 0.0, 1e-12);
  // A common scale factor keeps the momentum sum at zero to rounding, but the energy is met only
  // to a relative 1e-5, hence the wider tolerance.
  EXPECT_NEAR(pl.pptcl(4, 1) + pl.pptcl(4, 2), 1.5, 1.5e-5);
  // A moving target: the rows carry its four-momentum.
  target(1) = 0.3;
  target(2) = -0.4;
  target(3) = 2.0;
  target(5) = 1.5;
  // The energy has to match the momentum and mass just set: the root of 6.5, about 2.55.
  target(4) = std::sqrt(0.09 + 0.16 + 4.0 + 2.25);
  rescal(1, 2, target, iok);
  EXPECT_EQ(iok, 0);
  for (int i = 1; i <= 4; ++i)
    EXPECT_NEAR(pl.pptcl(i, 1) + pl.pptcl(i, 2), target(i), 1e-4) << i;
  // Too small a target mass leaves the rows untouched.
  const double before = pl.pptcl(1, 1);
  // The two row masses add up to 1.078, more than the 1.0 offered.
  target(5) = 1.0;
  rescal(1, 2, target, iok);
  EXPECT_EQ(iok, 1);
  EXPECT_EQ(pl.pptcl(1, 1), before);
  // A single row cannot be scaled to another mass, so a range of one row is refused too.
  rescal(2, 2, target, iok);
  EXPECT_EQ(iok, 1);
}

}  // namespace
