// Fission: fragment masses, charges and kinetic energies against measured systematics.
#include "deexcitation/fission.hpp"

#include <cmath>

#include "deex_fixture.hpp"
#include "deexcitation/masses.hpp"

namespace {

struct fission_means {
  double tke = 0, heavy = 0, light = 0;
  int events = 0;
};

fission_means run_fission(float a, float z, float u, int n, int seed) {
  kvtest::reset_deex(seed);
  fission_means m;
  for (int ev = 0; ev < n; ++ev) {
    kv::sptu_list.sptu.fill(0.0f);
    float dm, dp, bf;
    kv::delam(a, z, dm, dp, bf);
    kv::fission_record.word(2) = bf;
    float uu = u, aa = a, zz = z, px = 0, py = 0, pz = 0;
    int32_t k = 1;
    kv::fision(uu, aa, zz, px, py, pz, k);
    const auto& w = kv::fission_record.word;
    EXPECT_GE(w(17), 1.0f);
    EXPECT_LE(w(17), z - 1.0f);
    EXPECT_LE(w(17), w(16));
    EXPECT_EQ(w(16) + w(22), a);
    // Excitations in proportion to the masses, momenta equal and opposite at rest.
    EXPECT_NEAR(w(15) * w(22), w(21) * w(16), 1e-6f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(w(18 + i), -w(24 + i), 1e-5f);
    double tke = 0;
    for (int base : {15, 21}) {
      const double mass = 940.0 * w(base + 1);
      double p2 = 0;
      for (int i = 3; i <= 5; ++i) p2 += 1e6 * w(base + i) * w(base + i);
      tke += p2 / (2.0 * mass);
    }
    m.tke += tke;
    m.heavy += std::max(w(16), w(22));
    m.light += w(16);
    ++m.events;
  }
  m.tke /= m.events;
  m.heavy /= m.events;
  m.light /= m.events;
  return m;
}

TEST(Fission, Uranium236) {
  // Thermal-neutron fission of U-235 releases about 170 MeV of fragment kinetic energy; the
  // systematics give 168.9 MeV, and the heavy peak lies near mass 139.5.
  const auto m = run_fission(236, 92, 10.0f, 400, 7);
  EXPECT_NEAR(m.tke, 168.9, 2.0);
  EXPECT_NEAR(m.heavy, 139.5, 1.0);
}

TEST(Fission, MercuryIsSymmetric) {
  // Below Z = 82 only the symmetric mode: the first fragment scatters around A/2.
  const auto m = run_fission(200, 80, 30.0f, 400, 8);
  EXPECT_NEAR(m.light, 100.0, 1.0);
}

TEST(Fission, NarrowWidthStaysPositiveBelowMass177) {
  kvtest::reset_deex(9);
  kv::afis(20.0f, 170.0f, 70.0f, 20.0f);
  EXPECT_GT(kv::fission_model.sigma1, 0.0f);
  EXPECT_FLOAT_EQ(kv::fission_model.sigma1, std::fabs(5.6f + 0.096f * (170.0f - 235.0f)));
  const float t = kv::fiskin(20.0f, 170.0f, 70.0f, 90.0f, 80.0f, 37.0f, 33.0f);
  EXPECT_TRUE(std::isfinite(t));
}

TEST(Fission, MassWindowAndChargeRange) {
  kvtest::reset_deex(10);
  for (int i = 0; i < 500; ++i) {
    const float af = kv::afis(60.0f, 120.0f, 50.0f, 30.0f);
    EXPECT_GE(af, 30.0f);
    EXPECT_LE(af, 90.0f);
    const float zf = kv::zfis(120.0f, 50.0f, af);
    EXPECT_GE(zf, 1.0f);
    EXPECT_LE(zf, 49.0f);
  }
}

TEST(Fission, ChargeSamplerIsCapped) {
  kvtest::reset_deex(11);
  const float zf = kv::zfis(4.0f, 2.0f, 2.0f);  // only z = 1 exactly is allowed
  EXPECT_EQ(zf, 1.0f);
  EXPECT_EQ(kv::deex_failure.failed, 1);
  EXPECT_EQ(kv::deex_failure.largest_draws, kv::sampler_draw_cap);
}

TEST(Fission, NoAllowedSplitSetsTheFailureWord) {
  kvtest::reset_deex(12);
  testing::internal::CaptureStdout();
  float u = 0, a = 60, z = 30, px = 0, py = 0, pz = 0;
  int32_t k = 1;
  kv::fision(u, a, z, px, py, pz, k);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR IN FISION: ET="), std::string::npos);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(kv::deex_failure.failed, 1);
  EXPECT_EQ(kv::sptu_list.sptu(9, 1), 0.0f);
}

}  // namespace
