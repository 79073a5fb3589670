// Fermi break-up: state and partition counts, thresholds, kinematics and the mended faults.
#include "deexcitation/fermi_breakup.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "deex_fixture.hpp"
#include "deexcitation/masses.hpp"

namespace {

using kv::sptu_list;

int count_entries() {
  int n = 0;
  while (n < kv::sptu_entries && sptu_list.sptu(9, n + 1) > 0.0f) ++n;
  return n;
}

void breakup(float a, float z, float u_gev, int ilevra, int seed) {
  kvtest::reset_deex(seed);
  kv::level_parameters.parlev(32) = static_cast<float>(ilevra);
  float u = u_gev, aa = a, zz = z;
  kv::vec3f p = {0, 0, 0};
  int32_t k = 1;
  kv::razval(u, aa, zz, p, k);
}

TEST(FermiBreakup, StatesAndPartitions) {
  kvtest::reset_deex(1);
  for (int ilevra : {2, 1}) {
    kv::level_parameters.parlev(32) = static_cast<float>(ilevra);
    kv::helpra();
    int filled = 0;
    for (int s = 1; s <= kv::fermi_states; ++s) filled += kv::fermi_tables.ian(s) > 0;
    EXPECT_EQ(filled, ilevra == 1 ? 33 : 100);
  }
  EXPECT_FLOAT_EQ(kv::fermi_tables.bn(20), 0.0758451f);
  struct c {
    int a, z, ilevra, partitions, entries;
  };
  const c cases[] = {{8, 4, 2, 36, 134}, {12, 6, 2, 211, 954}, {16, 8, 2, 1071, 5748},
                     {8, 4, 1, 32, -1},  {12, 6, 1, 147, -1},  {16, 8, 1, 572, -1}};
  for (const auto& k : cases) {
    breakup(k.a, k.z, 0.03f, k.ilevra, 2);
    EXPECT_EQ(kv::fermi_counts.partitions, k.partitions) << k.a << " set " << k.ilevra;
    if (k.entries > 0) {
      EXPECT_EQ(kv::fermi_counts.entries, k.entries) << k.a;
    }
  }
}

TEST(FermiBreakup, Beryllium8AtRestGivesTwoAlphas) {
  // Q = 0.092 MeV shared equally, back to back.
  breakup(8, 4, 0.0f, 2, 3);
  ASSERT_EQ(count_entries(), 2);
  const auto& s = sptu_list.sptu;
  for (int e = 1; e <= 2; ++e) {
    EXPECT_EQ(s(8, e), 2.0f);
    EXPECT_FLOAT_EQ(s(9, e), 0.94f * 4);
    EXPECT_NEAR(s(7, e), 0.000046f, 2e-7f);
  }
  EXPECT_NEAR(s(4, 1), -s(4, 2), 1e-4f);
}

TEST(FermiBreakup, Carbon12Thresholds) {
  // Below the alpha + Be-8 threshold with its Coulomb term (10.29 MeV) the nucleus stays whole.
  breakup(12, 6, 0.0102f, 2, 4);
  ASSERT_EQ(count_entries(), 1);
  EXPECT_FLOAT_EQ(sptu_list.sptu(9, 1), 0.94f * 12);
  // At 10.4 MeV only alpha + Be-8 is open (three alphas at once only from 11.87 MeV): three
  // alphas carrying U - 3 x 2.425 MeV.
  for (int seed = 5; seed < 10; ++seed) {
    breakup(12, 6, 0.0104f, 2, seed);
    ASSERT_EQ(count_entries(), 3);
    float sum = 0;
    for (int e = 1; e <= 3; ++e) {
      EXPECT_EQ(sptu_list.sptu(8, e), 2.0f);
      sum += sptu_list.sptu(7, e);
    }
    EXPECT_NEAR(sum, 0.0104f - 0.007275f, 2e-6f);
  }
}

TEST(FermiBreakup, CoulombTermFollowsTheVolumeParameter) {
  // The Coulomb term scales as (1 + kappa)^(-1/3): with kappa = 3 the alpha + Be-8 threshold of
  // C-12 falls from 10.29 to about 9.55 MeV (7.37 MeV of masses), so at 10.0 MeV the nucleus
  // stays whole with 0.65 and breaks into three alphas with 3; the terms kept from an earlier
  // break-up must follow the parameter both ways.
  struct c {
    float kappa;
    int entries;
  };
  const c cases[] = {{0.65f, 1}, {3.0f, 3}, {0.65f, 1}, {3.0f, 3}};
  for (const auto& k : cases) {
    kvtest::reset_deex(11);
    kv::level_parameters.parlev(32) = 2.0f;
    kv::level_parameters.parlev(33) = k.kappa;
    float u = 0.0100f, a = 12, z = 6;
    kv::vec3f p = {0, 0, 0};
    int32_t n = 1;
    kv::razval(u, a, z, p, n);
    EXPECT_EQ(count_entries(), k.entries) << "kappa " << k.kappa;
  }
}

TEST(FermiBreakup, PhaseSpaceSamplingConserves) {
  kvtest::reset_deex(6);
  const float m[5] = {0.94f, 3.73f, 0.94f, 1.88f, 11.2f};
  kv::vec3f p[5];
  for (int rep = 0; rep < 200; ++rep) {
    kv::disimp(5, m, p, 0.02f);
    double sum[3] = {0, 0, 0}, t = 0;
    for (int i = 0; i < 5; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += p[i][c];
      t += (p[i][0] * p[i][0] + p[i][1] * p[i][1] + p[i][2] * p[i][2]) / (2.0 * m[i]);
    }
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-6);
    EXPECT_NEAR(t, 0.02, 2e-6);
  }
}

TEST(FermiBreakup, DrawOfOneTakesAnOpenPartition) {
  kvtest::reset_deex(7);
  kv::level_parameters.parlev(32) = 2.0f;
  kvtest::next_draw_is_one();
  float u = 0.02f, a = 12, z = 6;
  kv::vec3f p = {0, 0, 0};
  int32_t k = 1;
  kv::razval(u, a, z, p, k);
  int sa = 0, sz = 0;
  for (int e = 1; e < k; ++e) {
    EXPECT_TRUE(std::isfinite(sptu_list.sptu(7, e)));
    sa += static_cast<int>(std::lround(sptu_list.sptu(9, e) / 0.94f));
    sz += static_cast<int>(sptu_list.sptu(8, e));
  }
  EXPECT_EQ(sa, 12);
  EXPECT_EQ(sz, 6);
}

TEST(FermiBreakup, NucleusBeyondTheTablesEvaporates) {
  // O-18 has 2069 partitions and 12227 fragment entries, beyond 2000 and 9000.
  kvtest::reset_deex(8);
  kv::level_parameters.parlev(30) = 18.0f;
  float u = 0.03f, a = 18, z = 8;
  kv::vec3f p = {0, 0, 0};
  int32_t k = 1;
  kv::razval(u, a, z, p, k);
  EXPECT_EQ(kv::fermi_counts.partitions, 2069);
  EXPECT_EQ(kv::fermi_counts.entries, 12227);
  int residuals = 0, sa = 0;
  for (int e = 1; e < k; ++e) {
    residuals += sptu_list.sptu(1, e) == 1.0f;
    sa += static_cast<int>(std::lround(sptu_list.sptu(9, e) / 0.94f));
  }
  EXPECT_EQ(residuals, 1);
  EXPECT_EQ(sa, 18);
  EXPECT_EQ(kv::deex_failure.failed, 0);
}

TEST(FermiBreakup, MovingNucleusKeepsItsMomentum) {
  // The fragments' energies add to E0 = U + M: the boost takes V = P / sqrt(P^2 + E0^2).
  kvtest::reset_deex(9);
  float u = 0.02f, a = 12, z = 6;
  kv::vec3f p = {0, 0, 3.0f};
  int32_t k = 1;
  kv::razval(u, a, z, p, k);
  double pz = 0;
  for (int e = 1; e < k; ++e) {
    const int ia = static_cast<int>(std::lround(sptu_list.sptu(9, e) / 0.94f));
    const int iz = static_cast<int>(sptu_list.sptu(8, e));
    const double m = kv::gmass(ia, iz), t = sptu_list.sptu(7, e);
    pz += std::sqrt(t * t + 2 * m * t) * sptu_list.sptu(4, e);
  }
  EXPECT_NEAR(pz, 3.0, 0.005 * 3.0 * 0.2);
}

TEST(FermiBreakup, PartitionsKnownFromAnEarlierBreakUpGiveTheSameProducts) {
  // The partitions of a nucleus are enumerated at its first break-up and kept: a later break-up
  // of the same nucleus, after others of other nuclei and of the other data set, must give the
  // products and counts of the first, draw for draw.
  struct c {
    float a, z;
    int ilevra;
  };
  const c cases[] = {{12, 6, 2}, {12, 6, 1}, {11, 5, 2}, {16, 8, 2}, {10, 5, 1}, {7, 3, 2}};
  constexpr int words = 9, columns = 12;
  float first[std::size(cases)][columns][words];
  int32_t counts[std::size(cases)][3];
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const c& k = cases[i];
      breakup(k.a, k.z, 0.035f, k.ilevra, 40 + static_cast<int>(i));
      const int32_t got[3] = {count_entries(), kv::fermi_counts.partitions,
                              kv::fermi_counts.entries};
      ASSERT_GT(got[1], 0) << k.a << " set " << k.ilevra;
      int sa = 0, sz = 0;
      for (int e = 1; e <= got[0]; ++e) {
        sa += static_cast<int>(std::lround(sptu_list.sptu(9, e) / 0.94f));
        sz += static_cast<int>(sptu_list.sptu(8, e));
      }
      EXPECT_EQ(sa, static_cast<int>(k.a)) << k.a << " set " << k.ilevra;
      EXPECT_EQ(sz, static_cast<int>(k.z)) << k.a << " set " << k.ilevra;
      for (int w = 0; w < 3; ++w) {
        if (pass == 0) counts[i][w] = got[w];
        EXPECT_EQ(got[w], counts[i][w]) << k.a << " set " << k.ilevra << " count " << w;
      }
      for (int e = 1; e <= std::min(got[0], columns); ++e)
        for (int w = 1; w <= words; ++w) {
          if (pass == 0) first[i][e - 1][w - 1] = sptu_list.sptu(w, e);
          EXPECT_EQ(sptu_list.sptu(w, e), first[i][e - 1][w - 1]) << k.a << " column " << e;
        }
    }
  }
}

}  // namespace
