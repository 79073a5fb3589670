// Multifragmentation: partition enumeration, the partition sums, the grand-canonical caloric
// curve, the charge draws and the temperature fit of a drawn partition.
#include "deexcitation/multifragmentation.hpp"

#include <cmath>
#include <vector>

#include "deex_fixture.hpp"

namespace {

using kv::multifrag_tables;

TEST(Multifragmentation, DisaEnumeratesEveryPartitionOnce) {
  auto& j = multifrag_tables.j;
  j(1) = j(2) = 0;
  j(3) = 8;
  multifrag_tables.disa_end = 0;
  std::vector<std::vector<int>> got;
  for (;;) {
    kv::disa(3);
    if (multifrag_tables.disa_end) break;
    got.push_back({j(1), j(2), j(3)});
  }
  const std::vector<std::vector<int>> order = {
      {1, 1, 6}, {1, 2, 5}, {2, 2, 4}, {1, 3, 4}, {2, 3, 3}};
  EXPECT_EQ(got, order);
  // Three-part partitions of 500: round(500^2 / 12) = 20833.
  j(1) = j(2) = 0;
  j(3) = 500;
  multifrag_tables.disa_end = 0;
  int count = 0;
  for (;;) {
    kv::disa(3);
    if (multifrag_tables.disa_end) break;
    ASSERT_TRUE(j(1) <= j(2) && j(2) <= j(3) && j(1) + j(2) + j(3) == 500);
    ++count;
  }
  EXPECT_EQ(count, 20833);
}

TEST(Multifragmentation, PartitionSumsAreNormalised) {
  struct c {
    float a, z, ua;
    int ima;
  };
  for (const c k : {c{40, 20, 5.0f, 3}, c{40, 20, 5.0f, 4}, c{40, 20, 5.0f, 2}}) {
    kvtest::reset_deex(3);
    kv::deex_settings.ima = k.ima;
    float t = 0.0f, m = 0.0f;
    kv::framik(k.a, k.z, k.ua, 2.0f, 16.0f, t, m);
    const auto& p = multifrag_tables.pshare;
    EXPECT_NEAR(p(1) + p(2) + p(3) + p(4), 1.0, 1e-5) << "IMA " << k.ima;
    double mass = 0.0, mult = 0.0;
    for (int a = 1; a <= 40; ++a) {
      mass += a * multifrag_tables.n(a);
      mult += multifrag_tables.n(a);
    }
    EXPECT_NEAR(mass, 40.0, 1e-3);
    EXPECT_NEAR(mult, m, 1e-3);
    if (k.ima == 2) {
      EXPECT_EQ(p(3) + p(4), 0.0f);
    }
    if (k.ima == 3) {
      EXPECT_EQ(p(4), 0.0f);
    }
    EXPECT_GT(p(2) + p(3), 0.0f);
    EXPECT_GT(t, 0.0f);
    EXPECT_EQ(kv::multifrag_errors.errmi, 0.0f);
  }
}

float fragte_t(float ua) {
  float kappa = 0.0f, t = 0.0f, mu = 0.0f, nu = 0.0f, m = 0.0f;
  kv::fragte(197.0f, 79.0f, ua, kappa, 16.0f, t, mu, nu, m);
  EXPECT_EQ(kv::multifrag_errors.errma, 0.0f) << ua;
  double mass = 0.0, charge = 0.0;
  for (int a = 1; a <= 197; ++a) {
    mass += a * multifrag_tables.n(a);
    charge += a * multifrag_tables.xz(a) * multifrag_tables.n(a);
  }
  EXPECT_NEAR(mass, 197.0, 197.0 * 0.001 * 1.5);
  EXPECT_NEAR(charge, 79.0, 79.0 * 0.002 * 1.5);
  return t;
}

TEST(Multifragmentation, CaloricCurveHasItsPlateau) {
  // The measured caloric curve of gold (plateau near 5 to 6 MeV between 3 and 10 MeV per
  // nucleon): the grand-canonical temperature at 5 MeV per nucleon lies near 6 MeV and rises by
  // less than 1 MeV from 3 to 8 MeV per nucleon.
  kvtest::reset_deex(4);
  const float t5 = fragte_t(5.0f);
  EXPECT_GT(t5, 5.0f);
  EXPECT_LT(t5, 7.0f);
  const float t3 = fragte_t(3.0f), t8 = fragte_t(8.0f);
  EXPECT_GT(t8, t3);
  EXPECT_LT(t8 - t3, 1.0f);
}

TEST(Multifragmentation, DrawnChargesSumToTheSourceAndTemperatureCloses) {
  kvtest::reset_deex(5);
  float t = 0.0f, m = 0.0f;
  kv::framik(197.0f, 79.0f, 5.0f, 2.0f, 16.0f, t, m);
  float kappa = 0.0f, mu = 0.0f, nu = 0.0f;
  kv::fragte(197.0f, 79.0f, 5.0f, kappa, 16.0f, t, mu, nu, m);
  float pa[500], paz[500];
  for (int draw = 0; draw < 40; ++draw) {
    int32_t nf = 0;
    if (draw % 2)
      kv::select(197.0f, 79.0f, t, nu, nf, pa, paz);
    else
      kv::chosaz(197.0f, 79.0f, t, nf, pa, paz);
    double a = 0.0, z = 0.0;
    for (int i = 0; i < nf; ++i) {
      a += pa[i];
      z += paz[i];
      if (i) {
        ASSERT_LE(pa[i], pa[i - 1]) << "largest first";
      }
    }
    ASSERT_EQ(a, 197.0);
    ASSERT_EQ(z, 79.0);
    if (nf < 2) continue;
    float tf = t;
    kv::findt_terms e{};
    if (!kv::findt(5.0f, pa, paz, nf, tf, e)) continue;
    // The energy balance closes within the search tolerance.
    const float total = (e.et + e.ei + e.eq + e.ec) / 197.0f;
    EXPECT_NEAR(total, 5.0f, 5.0f * 0.003f);
  }
  EXPECT_EQ(kv::deex_failure.failed, 0);
}

TEST(Multifragmentation, FrozenSurfaceAboveEpsil0Limit) {
  kv::param(6.0f, 16.0f);
  EXPECT_LT(kv::multifrag_model.dbt, 0.0f);
  kv::param(6.0f, 10000.0f);
  EXPECT_EQ(kv::multifrag_model.bt, 18.0f);
  EXPECT_EQ(kv::multifrag_model.dbt, 0.0f);
  kv::param(20.0f, 16.0f);  // above the critical temperature the surface vanishes
  EXPECT_EQ(kv::multifrag_model.bt, 0.0f);
}

}  // namespace

// entrop against the Sackur-Tetrode entropy of an ideal gas, n (ln(g F A^(3/2) / n) + 5/2),
// plus the Fermi-gas entropy 2 T A / e11 of a fragment of A >= 5, on hand-made multiplicities;
// and the grand-canonical search leaves a finite positive entropy behind.
TEST(Multifragmentation, EntropyOfTheFragmentGas) {
  kvtest::reset_deex(9);
  auto& md = kv::multifrag_model;
  auto& tb = kv::multifrag_tables;
  md.ia0 = 6;
  md.v0 = 300.0f;
  md.lambda = 4.0f;
  md.dbt = 0.0f;
  const float kappa = 2.0f, t = 5.0f;
  const double f = kappa * 300.0 / 64.0;
  struct gas_case {
    int species;  // 1 neutrons, 6 fragments of A = 6
    double n;
    double expected;
  };
  const double e11 = 12.0;
  const gas_case cases[] = {
      {1, 2.0 * f / std::exp(1.0), 2.0 * f / std::exp(1.0) * 3.5},
      {6, std::pow(6.0, 1.5) * f / std::exp(2.0),
       std::pow(6.0, 1.5) * f / std::exp(2.0) * (2.0 + 2.5 + 2.0 * 5.0 * 6.0 / e11)},
  };
  for (const auto& c : cases) {
    tb.n.fill(0.0f);
    tb.light.fill(0.0f);
    tb.e11.fill(static_cast<float>(e11));
    if (c.species == 1) {
      tb.light(1) = static_cast<float>(c.n);
      tb.n(1) = static_cast<float>(c.n);
    } else {
      tb.n(6) = static_cast<float>(c.n);
    }
    float s = -1.0f;
    kv::entrop(t, kappa, s);
    EXPECT_NEAR(s, c.expected, 1e-5 * c.expected) << c.species;
    EXPECT_EQ(kv::multifrag_entropy.s, s);
  }
  kv::multifrag_entropy.s = 0.0f;
  float kf = 0, tt = 0, mu = 0, nu = 0, m = 0;
  kv::fragte(40.0f, 20.0f, 5.0f, kf, 16.0f, tt, mu, nu, m);
  EXPECT_TRUE(std::isfinite(kv::multifrag_entropy.s));
  EXPECT_GT(kv::multifrag_entropy.s, 0.0f);
}
