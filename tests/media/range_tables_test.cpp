// Stopping powers, ranges and table lookups in liquid water, and the heavy-ion rows.
#include "media/range_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eloss_water.hpp"
#include "media/ion_table_cache.hpp"
#include "media/media_setup.hpp"
#include "media/stopping_power.hpp"
#include "media/table_lookups.hpp"
#include "run/beam_parameters.hpp"
#include "transport/generator_parameters.hpp"

namespace {

class WaterTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    elosstest::make_water();
    kv::inlevr();  // the cross-section scale factors, for the optical depths
    kv::projectile_az = {12.0f, 6.0f};
    kv::calmac(0);
    kv::roptpr(0);
    kv::allions(0);
  }
};

double proton(double e, bool range) {
  return range ? kv::kv_range_wrap(e, 2, 1, 1, 1) : kv::kv_mdedx_wrap(e, 2, 1, 1, 1);
}

// Electronic stopping power (MeV cm2/g) and CSDA range (g/cm2) of protons in liquid water:
// NIST PSTAR (ICRU Report 49, 1993).
TEST_F(WaterTables, ProtonStoppingAndRangeFollowThePublishedTables) {
  struct row {
    double e, stopping, range, tol;
  };
  const row rows[] = {
      {1.0, 260.8, 0.002458, 0.06}, {10.0, 45.67, 0.1230, 0.02},  {50.0, 12.45, 2.227, 0.006},
      {100.0, 7.289, 7.718, 0.006}, {150.0, 5.445, 15.76, 0.006}, {200.0, 4.492, 25.96, 0.006},
  };
  for (const row& r : rows) {
    EXPECT_NEAR(proton(r.e, false) / r.stopping, 1.0, r.tol) << r.e;
    if (r.e >= 10.0) {
      EXPECT_NEAR(proton(r.e, true) / r.range, 1.0, r.tol) << r.e;
    }
  }
}

TEST_F(WaterTables, NodeOneIsZeroAndTheGridIsAsWritten) {
  const auto& t = kv::ranmac;
  EXPECT_EQ(t.tr(1), 0.0);
  EXPECT_EQ(t.tr(2), 0.005);
  EXPECT_EQ(t.tr(23), 0.15);
  EXPECT_EQ(t.tr(44), 1.2);
  EXPECT_EQ(t.tr(122), 9.0);
  EXPECT_EQ(t.tr(145), 19.0);
  EXPECT_EQ(t.tr(351), 400.0);
  EXPECT_EQ(t.tr(402), 1000.0);
  EXPECT_EQ(t.tr(432), 2000.0);
  for (int j = 2; j <= 432; ++j) ASSERT_GT(t.tr(j), t.tr(j - 1));
  for (int row = 1; row <= 12; ++row) {
    EXPECT_EQ(t.ranmac(1, row, 1), 0.0);
    EXPECT_EQ(t.optmac(1, row, 1), 0.0);
    EXPECT_EQ(t.dedxrd(1, row, 1), 0.0);
  }
  for (int z = 1; z <= 20; ++z) EXPECT_EQ(kv::ranion.ranion(1, z, 1), 0.0);
  int count = 0;
  for (int32_t j = 1; j <= 432; ++j) count += kv::nw(j);
  EXPECT_EQ(count, 53);
}

TEST_F(WaterTables, HeavyIonRowScalesTheRangeWithTheMassNumber) {
  EXPECT_EQ(kv::projectile_az.aproj, 12.0f);  // allions gives it back
  EXPECT_EQ(kv::projectile_az.zproj, 6.0f);
  kv::ropthi20(0);
  for (int j = 1; j <= 432; ++j) ASSERT_EQ(kv::ranmac.ranmac(j, 13, 1), kv::ranion.ranion(j, 6, 1));
  kv::projectile_az = {14.0f, 6.0f};
  kv::ropthi20(0);
  for (int j = 2; j <= 432; j += 37) {
    EXPECT_DOUBLE_EQ(kv::ranmac.ranmac(j, 13, 1), kv::ranion.ranion(j, 6, 1) * 14.0 / 12.0);
    EXPECT_EQ(kv::ranmac.dedxrd(j, 13, 1), kv::ranion.stpion(j, 6, 1));
  }
  // The optical depth of C-14 is built again from the row's stopping powers and the C-14 cross
  // sections; it agrees with the full calculation for that ion, as do the scaled ranges.
  kv::calmhi(0);
  kv::ropthi20(0);
  std::vector<double> range(433), depth(433);
  for (int j = 1; j <= 432; ++j) {
    range[j] = kv::ranmac.ranmac(j, 13, 1);
    depth[j] = kv::ranmac.optmac(j, 13, 1);
  }
  kv::ropthi(0);
  EXPECT_GT(depth[432], 0.1);
  for (int j = 40; j <= 432; j += 49) {
    EXPECT_NEAR(range[j] / kv::ranmac.ranmac(j, 13, 1), 1.0, 1e-6) << j;
    EXPECT_NEAR(depth[j] / kv::ranmac.optmac(j, 13, 1), 1.0, 5e-3) << j;
  }
  // The scorer's range of C-11 is the listed C-12 range scaled by 11/12.
  EXPECT_NEAR(kv::kv_range_wrap(11.0 * 100.0, 25, 1, 6, 11),
              kv::kv_range_wrap(12.0 * 100.0, 25, 1, 6, 12) * 11.0 / 12.0, 1e-12);
  kv::projectile_az = {12.0f, 6.0f};
}

TEST_F(WaterTables, LookupsAndWrappers) {
  // fquint is exact at the nodes and uses the last three nodes from the next-to-last one on.
  const double rx[4] = {0, 1, 2, 4}, ry[4] = {0, 1, 4, 16};
  for (double x : {0.0, 1.0, 2.0, 4.0, 3.0, 5.0})
    EXPECT_DOUBLE_EQ(kv::fquint(x, rx, ry, 4), x * x) << x;
  int32_t klo, khi;
  kv::searchdp(-1.0, rx, 2, klo, khi);  // two nodes: ends at once
  EXPECT_EQ(klo, 1);
  EXPECT_EQ(khi, 2);
  kv::searchdp(2.0, rx, 4, klo, khi);
  EXPECT_EQ(khi, 3);
  // Neutron 0, vacuum 0, a deuteron is looked up per nucleon.
  const int32_t neutron = 1, deuteron = 21, m = 1, vac = 1000, z = 1, a = 2;
  EXPECT_EQ(kv::kv_mdedx_wrap(20.0, neutron, m, z, a), 0.0);
  EXPECT_EQ(kv::kv_mdedx_wrap(20.0, deuteron, vac, z, a), 0.0);
  EXPECT_NEAR(kv::kv_mdedx_wrap(20.0, deuteron, m, z, a) / proton(10.0, false), 1.0, 0.01);
}

TEST_F(WaterTables, JunctionJoinsTheTwoLaws) {
  const int32_t jpart = 2, m = 1;
  kv::srgoldmd(jpart, m);
  EXPECT_EQ(kv::dedxmd(jpart, 0.0f, m), 0.0);
  // Antiproton and proton, pi- and pi+ share their stopping powers.
  for (float t : {0.05f, 1.0f, 30.0f}) {
    const int32_t p = 2, pbar = 7, pim = 3, pip = 4;
    EXPECT_EQ(kv::dedxmd(p, t, m), kv::dedxmd(pbar, t, m));
    kv::srgoldmd(pim, m);
    EXPECT_EQ(kv::dedxmd(pim, t, m), kv::dedxmd(pip, t, m));
    kv::srgoldmd(p, m);
  }
  // At the junction the square-root law meets the Bethe curve.
  auto& sj = kv::stopping_junction;
  sj.tj = sj.atj(1);
  sj.sj = sj.asj(1);
  float tj = float(sj.atj(1)), tb = tj * 1.001f;
  auto& e = kv::medium_tables.elmix;
  double below = kv::dedxmm(jpart, tj, e(4, 1, 1), e(5, 1, 1), e(6, 1, 1), e(7, 1, 1));
  double above = kv::dedxm(jpart, tb, e(4, 1, 1), e(5, 1, 1), e(6, 1, 1), e(7, 1, 1));
  EXPECT_NEAR(below / above, 1.0, 2e-3);
}

// The stopping power of one projectile in one element does not depend on what was evaluated
// before it: the terms kept per element and charge must be those of the arguments. Twelve
// elements (more than are kept at once) against protons and alphas, then again in reverse and
// interleaved with carbon ions, each against its first value.
TEST(StoppingPower, ValueDoesNotDependOnTheOrderOfEvaluation) {
  struct element {
    float z, a, rhoe, ival;
  };
  const element elements[] = {
      {1, 1.008f, 0.1f, 19.2f}, {6, 12.011f, 1.0f, 81},    {7, 14.007f, 1.0f, 82},
      {8, 15.999f, 1.0f, 95},   {13, 26.98f, 2.7f, 166},   {14, 28.09f, 2.33f, 173},
      {20, 40.08f, 1.55f, 191}, {26, 55.85f, 7.87f, 286},  {29, 63.55f, 8.96f, 322},
      {74, 183.8f, 19.3f, 727}, {82, 207.2f, 11.35f, 823}, {8, 15.999f, 1.2f, 75}};
  const int32_t kinds[] = {2, 24, 25};
  const float t = 80.0f;
  kv::projectile_az = {12.0f, 6.0f};
  std::vector<double> first;
  for (const auto& e : elements)
    for (int32_t k : kinds) first.push_back(kv::dedxm(k, t, e.z, e.a, e.rhoe, e.ival));
  const int n = int(std::size(elements)), nk = int(std::size(kinds));
  for (int i = n - 1; i >= 0; --i)
    for (int j = nk - 1; j >= 0; --j) {
      const auto& e = elements[i];
      EXPECT_EQ(kv::dedxm(kinds[j], t, e.z, e.a, e.rhoe, e.ival), first[i * nk + j])
          << "element " << i << ", kind " << kinds[j];
      const auto& o = elements[(i + 5) % n];
      kv::dedxm(kinds[(j + 1) % nk], t, o.z, o.a, o.rhoe, o.ival);
    }
}

// The set-up refuses a medium whose tables hold NaN or an infinity (an absurd mat.dat would
// otherwise give histories that never end); the water tables pass.
TEST_F(WaterTables, TablesThatAreNotFiniteAreRefusedNamingTheMedium) {
  kv::check_tables_finite();
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct spoilt {
    double* value;
    double bad;
    const char* text;
  } cases[] = {
      {&kv::ranmac.dedxrd(7, 1, 1), nan, "its stopping-power table holds nan at node 7 of row 1"},
      {&kv::ranmac.ranmac(3, 2, 1), inf, "its range table holds inf at node 3 of row 2"},
      {&kv::ranmac.optmac(432, 13, 1), -inf, "its optical-depth table holds -inf at node 432"},
      {&kv::ranion.stpion(5, 6, 1), nan,
       "its ion stopping-power table holds nan at node 5 of row 6"},
      {&kv::ranion.ranion(5, 20, 1), inf, "its ion range table holds inf"},
      {&kv::ranion.opdion(1, 1, 1), nan, "its ion optical-depth table holds nan"},
  };
  for (const spoilt& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(
        {
          *c.value = c.bad;
          kv::check_tables_finite();
        },
        testing::ExitedWithCode(65), std::string("medium 1 \\(.*\\) of .*: ") + c.text);
  }
  EXPECT_EXIT(
      {
        kv::macro_cross_sections.sigmac(9, 2, 1) = std::nanf("");
        kv::check_tables_finite();
      },
      testing::ExitedWithCode(65),
      "medium 1 .*its cross-section table holds nan at node 9 of row 2");
}

}  // namespace

namespace {

// The heavy-ion row and cross sections as they stand, for bitwise comparison.
struct ion_row {
  std::vector<double> range, depth, stopping;
  std::vector<float> sigma;
  bool operator==(const ion_row&) const = default;
};
ion_row heavy_ion_row() {
  ion_row r;
  for (int j = 1; j <= 432; ++j) {
    r.range.push_back(kv::ranmac.ranmac(j, 13, 1));
    r.depth.push_back(kv::ranmac.optmac(j, 13, 1));
    r.stopping.push_back(kv::ranmac.dedxrd(j, 13, 1));
  }
  for (long j = 1; j <= kv::num_enet; ++j)
    r.sigma.push_back(kv::macro_cross_sections.sigmac(j, 15, 1));
  return r;
}
ion_row built_row(float a, float z) {
  kv::projectile_az = {a, z};
  kv::calmhi(0);
  if (z <= 20.0f)
    kv::ropthi20(0);
  else
    kv::ropthi(0);
  return heavy_ion_row();
}

}  // namespace

// Fragments in the order a carbon history gives them, with repeats, an ion above the listed
// charges and more ions than the cache holds: every set-up leaves exactly the tables that
// building them gives, building each ion once while it is kept; tables overwritten behind the
// cache's back and a new media set-up are noticed.
TEST_F(WaterTables, KeptIonTablesAreTheBuiltOnes) {
  struct ion {
    float a, z;
  };
  const ion ions[] = {{12, 6},  {11, 6},  {10, 5}, {12, 6},  {7, 3}, {11, 6},
                      {28, 14}, {40, 22}, {10, 5}, {40, 22}, {12, 6}};
  std::vector<ion_row> expected;
  for (const ion& i : ions) expected.push_back(built_row(i.a, i.z));
  kv::allions(0);  // a media set-up forgets the kept ions
  EXPECT_EQ(kv::ion_tables_built(), 0);
  for (std::size_t k = 0; k < std::size(ions); ++k) {
    kv::projectile_az = {ions[k].a, ions[k].z};
    kv::set_up_ion_tables();
    ASSERT_TRUE(heavy_ion_row() == expected[k]) << k;
  }
  EXPECT_EQ(kv::ion_tables_built(), 6);  // the distinct ions

  // Tables written for another ion directly are not taken for the kept ion.
  built_row(7, 3);
  kv::projectile_az = {12, 6};
  kv::set_up_ion_tables();
  EXPECT_TRUE(heavy_ion_row() == expected[0]);
  EXPECT_EQ(kv::ion_tables_built(), 6);

  // More ions than places: the least recently used go, the others stay.
  ASSERT_EQ(kv::ion_cache_places(), kv::ion_cache_entries);  // one medium: every place
  for (int a = 13; a < 13 + kv::ion_cache_places(); ++a) {
    kv::projectile_az = {float(a), 7.0f};
    kv::set_up_ion_tables();
  }
  EXPECT_EQ(kv::ion_tables_built(), 6 + kv::ion_cache_places());
  kv::projectile_az = {float(12 + kv::ion_cache_places()), 7.0f};  // kept
  kv::set_up_ion_tables();
  EXPECT_EQ(kv::ion_tables_built(), 6 + kv::ion_cache_places());
  kv::projectile_az = {11, 6};  // replaced
  kv::set_up_ion_tables();
  EXPECT_EQ(kv::ion_tables_built(), 7 + kv::ion_cache_places());
  EXPECT_TRUE(heavy_ion_row() == expected[1]);

  kv::allions(0);
  kv::projectile_az = {12.0f, 6.0f};
}
