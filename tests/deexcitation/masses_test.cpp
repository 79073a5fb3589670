// Mass excesses, shell terms and barriers against measured masses and analytic cases.
#include "deexcitation/masses.hpp"

#include <cmath>

#include "deex_fixture.hpp"
#include "run/constants.hpp"
#include "run/particles.hpp"

namespace {

// Measured mass excess (MeV) from the atomic masses of the isotope table.
double measured_excess(int a, int z) { return (kv::kv_isotope_mass_u(z, a) - a) * kv::amu_mev; }

float dm_of(float a, float z) {
  float dm, dp, bf;
  kv::delam(a, z, dm, dp, bf);
  return dm;
}

TEST(Masses, DelamAgainstMeasuredMasses) {
  struct c {
    int a, z;
    double tol;  // MeV
  };
  // Tabulated light nuclei are exact; the liquid drop with shell terms near 0.5 MeV.
  const c cases[] = {{1, 0, 0.01}, {1, 1, 0.01},  {2, 1, 0.01},  {4, 2, 0.01},
                     {7, 3, 0.01}, {16, 8, 0.01}, {40, 20, 0.5}, {56, 26, 0.5}};
  for (const auto& k : cases)
    EXPECT_NEAR(dm_of(k.a, k.z), measured_excess(k.a, k.z), k.tol) << k.a << "," << k.z;
}

TEST(Masses, LymasmAgainstMeasuredMasses) {
  const int cases[][2] = {{90, 40}, {208, 82}, {238, 92}};
  for (const auto& k : cases) {
    float em, bf;
    int32_t flag = 0;
    kv::lymasm(k[1], k[0], em, bf, flag);
    EXPECT_NEAR(em, measured_excess(k[0], k[1]), 2.0) << k[0];
  }
}

TEST(Masses, DelamModelsByMassNumber) {
  float dm, dp, bf;
  kv::delam(12.0f, 6.0f, dm, dp, bf);  // the carbon-12 scale: 0 by definition
  EXPECT_EQ(dm, 0.0f);
  EXPECT_FLOAT_EQ(dp, -kv::dela8(12.0f, 6.0f));
  EXPECT_EQ(bf, 1001.0f);

  // A = 60 blends the liquid drop and the shell-corrected drop with equal weights.
  float d1, dsh;
  kv::dela1(60.0f, 28.0f, d1, dsh);
  kv::delam(60.0f, 28.0f, dm, dp, bf);
  EXPECT_FLOAT_EQ(dm, 0.5f * kv::dela8(60.0f, 28.0f) + 0.5f * d1);

  // From A = 65 the mass excess is the liquid drop alone (Pb-208 -11.2, U-238 44.8 MeV, values
  // of the drop formula itself), the shell term goes into the barrier: 25.7 MeV for Pb-208 and
  // 6.7 MeV for U-238 (measured actinide barriers are near 6 MeV).
  const struct { float a, z, dm, bf; } heavy[] = {{208, 82, -11.2f, 25.7f}, {238, 92, 44.8f, 6.7f}};
  for (const auto& h : heavy) {
    kv::delam(h.a, h.z, dm, dp, bf);
    EXPECT_FLOAT_EQ(dm, kv::dela8(h.a, h.z));
    EXPECT_NEAR(dm, h.dm, 0.1f);
    EXPECT_NEAR(bf, h.bf, 0.1f);
  }
}

TEST(Masses, ImpossibleNucleusClosesItsChannel) {
  float dm = -5, dp = -5, bf = -5;
  testing::internal::CaptureStdout();
  kv::delam(4.0f, -2.0f, dm, dp, bf);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR IN DELAM: IZ=   -1 IN=    5"),
            std::string::npos);
  EXPECT_EQ(dm, 1001.0f);
  EXPECT_EQ(dp, 0.0f);
  EXPECT_EQ(bf, 1001.0f);
}

TEST(Masses, BarrierFunction) {
  EXPECT_FLOAT_EQ(kv::xi(0.0f), 0.259f);
  EXPECT_FLOAT_EQ(kv::xi(1.0f), 0.0f);
  EXPECT_EQ(kv::xi(1.03f), 0.0f);
  EXPECT_FLOAT_EQ(kv::xi(0.5f), 0.09535f);
  // Between nodes the interpolation stays between its neighbours on this falling curve.
  for (float x = 0.011f; x < 0.99f; x += 0.02f) {
    const int i = static_cast<int>(50.0f * x);
    EXPECT_LE(kv::xi(x), kv::xi(i / 50.0f) + 1e-6f) << x;
    EXPECT_GE(kv::xi(x), kv::xi((i + 1) / 50.0f) - 1e-6f) << x;
  }
}

TEST(MassesDeathTest, ParticleNumberBeyondLastMagicNumberEnds) {
  float em, bf;
  int32_t flag;
  // The message system reports it on standard error before the run ends.
  EXPECT_EXIT(kv::lymasm(100, 400, em, bf, flag), testing::ExitedWithCode(70),
              "Error: FAILURE IN LYMASS - Y\\(2\\) EXCEEDS LAST MAGIC NO");
}

// ximod interpolates its own table: its nodes (0.122 at x = 0, 0.0435 at x = 0.48, 0.0001 at
// 0.90), 0 beyond the grid, and values between neighbouring nodes on its falling curve.
TEST(Masses, SecondBarrierTable) {
  EXPECT_FLOAT_EQ(kv::ximod(0.0f), 0.122f);
  EXPECT_FLOAT_EQ(kv::ximod(0.48f), 0.0435f);
  EXPECT_FLOAT_EQ(kv::ximod(0.9f), 0.0001f);
  EXPECT_EQ(kv::ximod(1.03f), 0.0f);
  for (float x = 0.011f; x < 0.85f; x += 0.02f) {
    const float lo = kv::ximod(x + 0.009f), hi = kv::ximod(x - 0.011f);
    EXPECT_LE(kv::ximod(x), hi + 1e-5f) << x;
    EXPECT_GE(kv::ximod(x), lo - 1e-5f) << x;
  }
  EXPECT_NE(kv::ximod(0.3f), kv::xi(0.3f));
}

}  // namespace
