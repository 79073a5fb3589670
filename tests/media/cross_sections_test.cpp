// Microscopic and macroscopic nuclear cross sections.
#include "media/cross_sections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "media/media_setup.hpp"
#include "media/media_tables.hpp"
#include "run/beam_parameters.hpp"
#include "run/messages.hpp"
#include "support/test_support.hpp"
#include "transport/generator_parameters.hpp"

namespace {

using namespace kv;

std::pair<float, float> micro(int32_t jpart, float t, int32_t id) {
  float st = 0, si = 0;
  microd(jpart, t, id, st, si);
  return {st, si};
}

float ion(int32_t kind, float ap, float zp, float at, float zt, float e) {
  return sigion(kind, ap, zp, at, zt, e);
}

class CrossSections : public testing::Test {
 protected:
  void SetUp() override {
    inlevr();
    beam_parameters.apcorr = 0;
    projectile_az = {12.0f, 6.0f};
  }
};

TEST_F(CrossSections, ReferencePointsOfTheTable) {
  struct point {
    int32_t jpart, id;
    float t, tot, inel;
  };
  const point cases[] = {
      {2, 6, 14, 1300, 310},    {2, 6, 200, 294, 210}, {2, 6, 1000, 364, 260},
      {1, 6, 14, 1300, 590},    {2, 1, 0, 17613, 0},   {2, 1, 10, 330, 0},
      {2, 1, 200, 22.4f, 0},    {2, 1, 300, 24.0f, 0}, {2, 1, 1000, 47.2f, 22},
      {2, 1, 350, 24.5f, 0.6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jpart << " " << c.id << " " << c.t);
    auto [st, si] = micro(c.jpart, c.t, c.id);
    EXPECT_NEAR(st, c.tot, c.jpart == 2 && c.id == 1 && c.t >= 300 ? 0.1f : 1e-3f);
    EXPECT_NEAR(si, c.inel, 1e-3f);
  }
  // At 100 MeV the carbon row follows the measurements, which the reference values 475 and
  // 222 mb miss: the n-C total of Abfalterer et al. 2001 (490.6 +- 1.8 mb at 100.1 MeV; the
  // nucleon rows share their totals) and the p-12C reaction cross sections of Auce et al. 2005
  // (275 +- 21 mb at 100 MeV between 279 +- 10 at 81 and 237 +- 7 at 119).
  auto [st, si] = micro(2, 100, 6);
  EXPECT_NEAR(st, 490.6f, 0.01f * 490.6f);
  EXPECT_NEAR(si, 275.0f, 2 * 21.0f);
  EXPECT_GT(si, 237.0f);
  EXPECT_LT(si, 279.0f);
}

TEST_F(CrossSections, TableShape) {
  const auto& x = nuclear_xs_tables;
  auto count = [&](int i, int r) { return static_cast<int>(x.crosec(51, 1, i, r)); };
  EXPECT_EQ(count(6, 2), 44);
  EXPECT_EQ(count(1, 2), 41);
  EXPECT_EQ(x.crosec(1, 1, 1, 2), 0.0f);
  EXPECT_EQ(x.crosec(1, 1, 6, 2), 14.0f);
  EXPECT_EQ(x.crosec(44, 1, 6, 2), 1e6f);
  for (int i = 1; i <= 20; ++i) {
    for (int r = 1; r <= 10; ++r) {
      SCOPED_TRACE(testing::Message() << i << " " << r);
      const int n = count(i, r);
      EXPECT_EQ(n == 0, i == 2 || i == 4);  // D and Li hold no points
      EXPECT_LE(n, 50);
      for (int k = 1; k <= n; ++k) {
        if (k > 1) {
          EXPECT_GT(x.crosec(k, 1, i, r), x.crosec(k - 1, 1, i, r));
        }
        EXPECT_GE(x.crosec(k, 3, i, r), 0.0f);
        EXPECT_GE(x.crosec(k, 2, i, r), x.crosec(k, 3, i, r));
      }
    }
  }
  // The neutron shares the nucleon totals; its inelastic values meet the proton's above 200 MeV.
  for (int k = 1; k <= count(6, 1); ++k) {
    EXPECT_EQ(x.crosec(k, 2, 6, 1), x.crosec(k, 2, 6, 2));
    if (x.crosec(k, 1, 6, 1) > 200) {
      EXPECT_EQ(x.crosec(k, 3, 6, 1), x.crosec(k, 3, 6, 2));
    }
  }
}

TEST_F(CrossSections, AntinucleonsTowardsRest) {
  // Below the first point the antinucleon rows are extrapolated; they stay positive and the
  // inelastic part never exceeds the total.
  for (int32_t jpart : {6, 7})
    for (int32_t id : {1, 2, 6, 26, 82, 92})
      for (float t : {0.0f, 0.5f, 3.0f, 12.0f}) {
        auto [st, si] = micro(jpart, t, id);
        EXPECT_GT(si, 0.0f) << jpart << " " << id << " " << t;
        EXPECT_GE(st, si) << jpart << " " << id << " " << t;
      }
}

TEST_F(CrossSections, UntabulatedNuclides) {
  auto he = micro(2, 150, 2), be = micro(2, 150, 4), li = micro(2, 150, 3);
  const float a = std::pow(element_table.atwei(3), 2.0f / 3.0f);
  const float a1 = std::pow(element_table.atwei(2), 2.0f / 3.0f);
  const float a2 = std::pow(element_table.atwei(4), 2.0f / 3.0f);
  const float f = (a - a1) / (a2 - a1);
  EXPECT_FLOAT_EQ(li.first, he.first + (be.first - he.first) * f);
  EXPECT_FLOAT_EQ(li.second, he.second + (be.second - he.second) * f);
  auto u = micro(2, 150, 92);
  for (int32_t id : {95, 100, 107}) {
    const float s = std::pow(element_table.atwei(id) / 238.03f, 2.0f / 3.0f);
    auto v = micro(2, 150, id);
    EXPECT_NEAR(v.first, u.first * s, 1e-3f * v.first) << id;
    EXPECT_NEAR(v.second, u.second * s, 1e-3f * v.second) << id;
  }
}

TEST_F(CrossSections, NucleusProjectileRules) {
  // An alpha of 800 MeV on hydrogen: a proton of 200 MeV on helium-4.
  EXPECT_EQ(micro(24, 800, 1), micro(2, 200, 2));
  // An alpha on deuterium: 0.63 times alpha on alpha.
  auto ad = micro(24, 400, 101);
  EXPECT_FLOAT_EQ(ad.first, 0.63f * ion(1, 4, 2, 4, 2, 400));
  EXPECT_FLOAT_EQ(ad.second, 0.63f * ion(2, 4, 2, 4, 2, 400));
  auto dd = micro(21, 200, 101);
  EXPECT_LE(dd.second, dd.first);
  // Between 450 and 700 MeV per nucleon only the inelastic value is interpolated.
  auto cc = micro(25, 12 * 575.0f, 6);
  EXPECT_FLOAT_EQ(cc.first, ion(1, 12, 6, element_table.atwei(6), 6, 12 * 575.0f));
  EXPECT_NE(cc.second, ion(2, 12, 6, element_table.atwei(6), 6, 12 * 575.0f));
  const float lo = micro(25, 12 * 449.99f, 6).second, hi = micro(25, 12 * 700.01f, 6).second;
  EXPECT_GT(cc.second, std::min(lo, hi) * 0.95f);
  EXPECT_LT(cc.second, std::max(lo, hi) * 1.05f);
  // Below min(At, Ap) the values fall off towards zero energy, finite for the heaviest ions.
  projectile_az = {238.0f, 92.0f};
  auto slow = micro(25, 100, 82);
  EXPECT_TRUE(std::isfinite(slow.first) && std::isfinite(slow.second));
  EXPECT_GE(slow.first, 0.0f);
  // The heavier nucleus becomes the target: same energy per nucleon gives the same value.
  EXPECT_FLOAT_EQ(ion(1, 208, 82, 12, 6, 208 * 100.0f), ion(1, 12, 6, 208, 82, 12 * 100.0f));
  EXPECT_EQ(ion(1, 12, 6, 2, 1, 1200), 0.0f);  // target outside the formula's range
}

TEST_F(CrossSections, Renormalisations) {
  auto base = micro(7, 300, 6);
  const auto on_hydrogen = micro(24, 800, 1);
  beam_parameters.apcorr = 1;
  auto corr = micro(7, 300, 6);
  EXPECT_FLOAT_EQ(corr.first, 1.08f * base.first);
  EXPECT_FLOAT_EQ(corr.second, 1.08f * base.second);
  beam_parameters.apcorr = 0;
  level_parameters.parlev(40) = 2.0f;
  EXPECT_FLOAT_EQ(micro(2, 200, 6).first, 588.0f);
  level_parameters.parlev(39) = 0.5f;
  EXPECT_FLOAT_EQ(micro(24, 400, 6).first, 0.5f * ion(1, 4, 2, 12.01115f, 6, 400));
  // On hydrogen a nucleus takes the table path: word 40 scales it, word 39 does not.
  EXPECT_FLOAT_EQ(micro(24, 800, 1).first, 2.0f * on_hydrogen.first);
  EXPECT_FLOAT_EQ(micro(24, 800, 1).second, 2.0f * on_hydrogen.second);
}

TEST_F(CrossSections, DiagnosticsEndTheRun) {
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[] { micro(5, 100, 6); }, "PARTICLE TYPE JPART= 5 DON'T ESTABLISHED"},
      {[] { micro(12, 100, 6); }, "PARTICLE TYPE JPART=12"},
      {[] { micro(2, 100, 108); }, "INVALID NUCLID=   108"},
      {[] { micro(2, -1, 6); }, "INVALID TMEV=     -1.0000"},
      // Values wider than their fields print as asterisks, as the format texts lay them out.
      {[] { micro(2, 100, 1234567); }, "INVALID NUCLID=\\*{6}\n"},
      {[] { micro(100, 100, 6); }, "JPART=\\*\\* DON'T ESTABLISHED"},
      {[] {
         float s = 0;
         macros(5, 10.0f, 1, s);
       },
       "MACROS DIAGNOSTIC: INVALID JPART= 5"},
  };
  for (const auto& [call, text] : cases) EXPECT_EXIT(call(), testing::ExitedWithCode(70), text);
}

TEST_F(CrossSections, MacroscopicTables) {
  auto& mt = medium_tables;
  mt = {};
  mt.nummed = 2;
  mt.nelemd(2, 1) = 1;
  mt.elmix(1, 1, 1) = 6;
  mt.elmix(2, 1, 1) = 1.0028e-4f;  // graphite at 2.0 g/cm3
  mt.nelemd(2, 2) = 0;             // a medium without elements
  calmac(0);
  const auto& x = macro_cross_sections;
  // Each node is the float nearest to its decimal value.
  for (auto [j, e] :
       {std::pair{1, 0.025f}, {3, 0.075f}, {12, 0.7f}, {15, 1.0f}, {47, 100.0f}, {100, 2000.0f}})
    EXPECT_EQ(x.enet(j), e) << j;
  for (long j = 2; j <= 100; ++j) EXPECT_GT(x.enet(j), x.enet(j - 1));
  auto macro = [](int32_t jpart, float t, int32_t m) {
    float s = 0;
    macros(jpart, t, m, s);
    return s;
  };
  EXPECT_NEAR(macro(2, 200, 1), 1.0028e-4f * 294.0f, 1e-7f);
  EXPECT_NEAR(macro(2, 200, 1), 0.0295f, 1e-4f);
  EXPECT_FLOAT_EQ(macro(2, 0.0125f, 1), 0.5f * x.sigmac(1, 2, 1));
  EXPECT_FLOAT_EQ(macro(24, 400, 1), x.sigmac(47, 14, 1));
  EXPECT_EQ(x.enet(47), 100.0f);
  EXPECT_FLOAT_EQ(x.sigmac(47, 14, 1), 1.0028e-4f * micro(24, 400, 6).first);
  for (int r = 1; r <= 14; ++r) EXPECT_EQ(x.sigmac(50, r, 2), 0.0f);
  // Beyond the grid the last interval goes on linearly.
  const float s19 = x.sigmac(99, 2, 1), s20 = x.sigmac(100, 2, 1);
  EXPECT_NEAR(macro(2, 2100, 1), s20 + (s20 - s19), 1e-6f);
  projectile_az = {12.0f, 6.0f};
  calmhi(0);
  EXPECT_FLOAT_EQ(macro(25, 12 * 100.0f, 1), x.sigmac(47, 15, 1));
  EXPECT_FLOAT_EQ(x.sigmac(47, 15, 1), 1.0028e-4f * micro(25, 1200, 6).first);
}

TEST_F(CrossSections, PrintedTables) {
  kvtest::temp_dir dir("xs");
  auto& mt = medium_tables;
  mt = {};
  mt.nummed = 2;
  for (int m = 1; m <= 2; ++m) {
    mt.nelemd(2, m) = 1;
    mt.elmix(1, 1, m) = 6;
    mt.elmix(2, 1, m) = 1.0028e-4f * static_cast<float>(m);
  }
  kv_setup_logger((dir / "xs.log").c_str(), 0);
  calmac(1);
  projectile_az = {12.0f, 6.0f};
  calmhi(1);
  kv_close_logger();
  const std::string log = dir.read("xs.log");
  EXPECT_NE(log.find("\n     MACROSCOPICAL CROSS SECTIONS (1/CM) FOR MEDIUM NO. 2\n"
                     "  E(MEV/A)  NEUTRON   PROTON      PI-      PI+  DEUTRON   TRITON      He3"
                     "      He4\n 0.250E-01 0."),
            std::string::npos)
      << log.substr(0, 400);
  EXPECT_NE(log.find("\n 0.200E+03 0.295E-01 0.295E-01 "), std::string::npos);
  EXPECT_NE(log.find("          Total Macroscopic cross section (1/cm) for Nucleus  C(  6, 12.0)"
                     " in Media Nos:\n  E(MeV/A)        1        2\n   2.50000004E-02"),
            std::string::npos);
  EXPECT_NE(log.find("          Macroscopic inelasctic cross section (1/cm) for Nucleus  C(  6,"),
            std::string::npos);
  EXPECT_NE(log.find("          Inelasctic Macroscopic cross section (1/cm) for Nucleus  C(  6,"),
            std::string::npos);
}

}  // namespace
