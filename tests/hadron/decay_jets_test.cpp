// Decays of heavy-flavour hadrons: the radiative B*+ mode and the step that drops the partons of
// a mode and brings its hadrons to the parent's charge, mass and momentum.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hadron/decays.hpp"
#include "hadron/hadron_codes.hpp"
#include "hadron/hadron_masses.hpp"
#include "hadron/product_list.hpp"
#include "hadron/qgsm_settings.hpp"
#include "run/random.hpp"

namespace {

using namespace kv;

struct jet_decay_fixture : ::testing::Test {
  void SetUp() override {
    setcon();
    setdky(0);
    init_ran(2024);
  }
  void TearDown() override { setdky(0); }

  // Gives the parent code the modes listed (cumulative ratio, daughters), in free table slots.
  static void modes_of(int32_t parent,
                       const std::vector<std::pair<double, std::vector<int32_t>>>& modes) {
    int32_t f1, f2, f3, js, index;
    flavor(parent, f1, f2, f3, js, index);
    int32_t slot = max_decay_modes - static_cast<int32_t>(modes.size()) + 1;
    decay_table.look(index) = slot;
    for (const auto& [cbr, daughters] : modes) {
      decay_table.cbr(slot) = cbr;
      for (int j = 1; j <= 5; ++j)
        decay_table.mode(j, slot) = j <= static_cast<int>(daughters.size()) ? daughters[j - 1] : 0;
      ++slot;
    }
  }
  static void one_row(int32_t code, double px, double py, double pz) {
    auto& pl = pptcl_block;
    const double m = amassf(code);
    pl.nptcl = 1;
    pl.ident(1) = code;
    pl.idcay(1) = 0;
    pl.pptcl(1, 1) = px;
    pl.pptcl(2, 1) = py;
    pl.pptcl(3, 1) = pz;
    pl.pptcl(5, 1) = m;
    pl.pptcl(4, 1) = std::sqrt(px * px + py * py + pz * pz + m * m);
    for (int i = 6; i <= 9; ++i) pl.pptcl(i, 1) = 0.25 * i;
  }
  // The daughters carry the parent's four-momentum and charge and sit on their mass shells.
  static void expect_conserved(double tolerance) {
    const auto& pl = pptcl_block;
    const auto& pp = pl.pptcl;
    double sum[4] = {0, 0, 0, 0}, q = 0.0;
    for (int32_t r = 2; r <= pl.nptcl; ++r) {
      for (int i = 0; i < 4; ++i) sum[i] += pp(i + 1, r);
      q += charge(pl.ident(r));
      EXPECT_NEAR(pp(5, r), amassf(pl.ident(r)), 1e-12);
      const double p2 = pp(1, r) * pp(1, r) + pp(2, r) * pp(2, r) + pp(3, r) * pp(3, r);
      EXPECT_NEAR(pp(4, r), std::sqrt(p2 + pp(5, r) * pp(5, r)), 1e-9);
      EXPECT_EQ(pp(9, r), pp(9, 1));
      EXPECT_EQ(pl.iorig(r), 1);
    }
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(sum[i], pp(i + 1, 1), tolerance) << "component " << i;
    EXPECT_EQ(q, charge(pl.ident(1)));
    EXPECT_EQ(pl.idcay(1), 10000 * 2 + pl.nptcl);
  }
};

TEST_F(jet_decay_fixture, RadiativeBStarDecay) {
  int32_t mode = 0;
  one_row(151, 0.4, -0.3, 3.0);
  decay(1, mode);
  ASSERT_GE(mode, 1);
  ASSERT_EQ(pptcl_block.nptcl, 3);
  EXPECT_EQ(pptcl_block.ident(2), 150);
  EXPECT_EQ(pptcl_block.ident(3), 10);
  expect_conserved(1e-9);
}

// Modes ending in partons: the partons are dropped, the hadrons kept in their order, their
// charge repaired to the parent's, and a mode that keeps fewer than two hadrons is drawn again.
TEST_F(jet_decay_fixture, PartonModesKeepTheirHadrons) {
  struct jet_case {
    const char* what;
    int32_t parent;
    std::vector<std::pair<double, std::vector<int32_t>>> modes;
    std::vector<int32_t> kept;  // expected codes of the daughters, empty: not decayed
  };
  const std::vector<jet_case> cases = {
      {"hadrons carry the charge", 150, {{1.0, {120, 110, 2, -1}}}, {120, 110}},
      {"pi0 turned into pi+", 150, {{1.0, {110, 110, 2, -1}}}, {120, 110}},
      {"K+ turned into K0", 240, {{1.0, {130, -120, 110, 3, -2}}}, {230, -120, 110}},
      {"antiparticle takes the conjugate", -150, {{1.0, {120, 110, 2, -1}}}, {-120, 110}},
      {"quarks only are drawn again",
       150,
       {{0.3333, {-2, 1, -4}}, {1.0, {120, 110, 2, -1}}},
       {120, 110}},
      {"quarks and a diquark only: no decay", 1150, {{1.0, {-1, 2, 1400}}}, {}},
      {"one hadron only: no decay", 150, {{1.0, {120, 2, -1}}}, {}},
  };
  for (const auto& c : cases) {
    setdky(0);
    modes_of(c.parent, c.modes);
    for (int event = 0; event < 20; ++event) {
      int32_t mode = 0;
      one_row(c.parent, 0.3, -0.2, 2.0);
      decay(1, mode);
      if (c.kept.empty()) {
        EXPECT_EQ(mode, -1) << c.what;
        EXPECT_EQ(pptcl_block.nptcl, 1) << c.what;
        continue;
      }
      ASSERT_GE(mode, 1) << c.what;
      ASSERT_EQ(pptcl_block.nptcl, 1 + static_cast<int32_t>(c.kept.size())) << c.what;
      for (size_t i = 0; i < c.kept.size(); ++i)
        EXPECT_EQ(pptcl_block.ident(2 + static_cast<int32_t>(i)), c.kept[i]) << c.what;
      // The rescale stops within 1e-5 of the parent's energy in its rest frame.
      expect_conserved(1e-4 * pptcl_block.pptcl(4, 1));
    }
  }
}

}  // namespace
