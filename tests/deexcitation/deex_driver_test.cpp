// The de-excitation driver on a table of nuclei: mechanism, filing into the event tables,
// conservation, and the mended failure paths.
#include "deexcitation/deex_driver.hpp"

#include <cmath>
#include <string>

#include "deex_fixture.hpp"
#include "deexcitation/hot_fragments.hpp"
#include "deexcitation/masses.hpp"
#include "deexcitation/multifragmentation.hpp"
#include "deexcitation/residue_stages.hpp"
#include "run/level_parameters.hpp"
#include "run/secondary_particle_table.hpp"
#include "transport/deexcitation_services.hpp"

namespace {

auto& st = kv::secondary_particle_table;

struct event {
  int32_t kstart = 1, nstart = 2, iret = 0;
  double a = 0, z = 0, p[3] = {0, 0, 0}, pabs = 0, ekin = 0, excess = 0, left = 0;
  int fission_kinds = 0, evap_kinds = 0;
};

double delam_excess(double a, double z) {
  float dm = 0, dp = 0, bf = 0;
  kv::delam(static_cast<float>(a), static_cast<float>(z), dm, dp, bf);
  return dm;
}

event run(float u, float a, float z, float pz, int32_t kstart = 1, int32_t nstart = 2) {
  event e;
  st.spt.fill(0.0f);
  st.snu.fill(0.0f);
  st.nspt2 = 400;
  st.nsnu2 = 51;
  e.kstart = kstart;
  e.nstart = nstart;
  kv::deex(u, a, z, 0.0f, 0.0f, pz, e.kstart, e.nstart, e.iret);
  auto add = [&](double pa, double pzz, const double* pv, double t, double left) {
    e.a += pa;
    e.z += pzz;
    for (int i = 0; i < 3; ++i) {
      e.p[i] += pv[i];
      e.pabs += std::fabs(pv[i]);
    }
    e.ekin += t;
    e.left += left;
    e.excess += delam_excess(pa, pzz);
  };
  for (int k = kstart; k < e.kstart; ++k) {
    const double t = st.spt(4, k), m = st.spt(6, k);
    const double pm = std::sqrt(t * (t + 2 * m));
    const double ct = st.spt(1, k), s = std::sqrt(std::fmax(0.0, 1 - ct * ct));
    const double pv[3] = {pm * s * st.spt(3, k), pm * s * st.spt(2, k), pm * ct};
    add(std::lround(m / 940.0), st.spt(5, k), pv, t, 0.0);
  }
  for (int c = nstart; c < e.nstart; ++c) {
    const double pv[3] = {st.snu(5, c), st.snu(6, c), st.snu(7, c)};
    const double m = 940.0 * st.snu(1, c);
    const double p2 = pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2];
    add(st.snu(1, c), st.snu(2, c), pv, p2 / (std::sqrt(m * m + p2) + m), st.snu(3, c));
    if (st.snu(4, c) == 3.0f) ++e.fission_kinds;
    if (st.snu(4, c) == 2.0f) ++e.evap_kinds;
  }
  return e;
}

void reset(int seed) {
  kvtest::reset_deex(seed);
  kv::zvezd1_state.cached = false;
}

TEST(DeexDriver, CaseTableKeepsMassChargeMomentumAndEnergy) {
  struct c {
    const char* name;
    float u, a, z, pz;  // MeV, MeV/c
    int events;
    bool nuclei;  // at least one nucleus filed in some event
    bool energy;  // evaporation masses throughout: the energy balance is checked
  };
  const c cases[] = {
      {"C-12 break-up", 30.0f, 12, 6, 0.0f, 20, true, false},
      {"O-16 break-up", 50.0f, 16, 8, 300.0f, 20, true, false},
      {"(16,4) evaporation", 50.0f, 16, 4, 0.0f, 20, true, false},
      {"Fe-56 50 MeV", 50.0f, 56, 26, 0.0f, 10, true, true},
      {"Fe-56 200 MeV moving", 200.0f, 56, 26, 2000.0f, 10, true, false},
      {"Pb-208 400 MeV", 400.0f, 208, 82, 0.0f, 3, true, true},
      {"Ag-107 3 MeV/u", 321.0f, 107, 47, 0.0f, 3, true, false},
      {"Au-197 5 MeV/u", 985.0f, 197, 79, 1000.0f, 2, true, false},
  };
  for (const auto& k : cases) {
    reset(11);
    bool nuclei = false;
    for (int i = 0; i < k.events; ++i) {
      const event e = run(k.u, k.a, k.z, k.pz);
      ASSERT_EQ(e.iret, 0) << k.name;
      EXPECT_EQ(e.a, k.a) << k.name;
      EXPECT_EQ(e.z, k.z) << k.name;
      EXPECT_LT(std::fabs(e.p[2] - k.pz), 0.01 * (std::fabs(k.pz) + e.pabs)) << k.name;
      EXPECT_LT(std::fabs(e.p[0]) + std::fabs(e.p[1]), 0.01 * (std::fabs(k.pz) + e.pabs));
      if (k.energy) {
        const double released = e.ekin + e.left + e.excess - delam_excess(k.a, k.z);
        EXPECT_NEAR(released, k.u, 0.01 * k.u) << k.name;
      }
      nuclei = nuclei || e.nstart > 2;
    }
    EXPECT_EQ(nuclei, k.nuclei) << k.name;
  }
}

TEST(DeexDriver, EvahotEmitsFromAHotHeavyNucleus) {
  reset(12);
  float u = 0.4f, a = 208, z = 82, px = 0, py = 0, pz = 0;
  int32_t nhot = 0;
  kv::evahot(u, a, z, px, py, pz, nhot);
  EXPECT_GT(nhot, 1);
  double sa = 0, sz = 0;
  for (int i = 1; i <= nhot; ++i) {
    sa += kv::smpe_list.smpe(1, i);
    sz += kv::smpe_list.smpe(2, i);
  }
  EXPECT_EQ(sa, 208);
  EXPECT_EQ(sz, 82);
  EXPECT_LE(u / a, 0.0017f + 1e-6f);  // stops at 1.7 MeV per nucleon
}

TEST(DeexDriver, EmptyResidueAndFullTables) {
  reset(13);
  event e = run(10.0f, 0.05f, 0.0f, 0.0f);
  EXPECT_EQ(st.snu(4, 2), 6.0f);
  EXPECT_EQ(e.kstart, 1);
  EXPECT_EQ(e.nstart, 2);
  // A full spt: the first light product ends the call.
  e = run(30.0f, 12, 6, 0.0f, 401);
  EXPECT_EQ(e.iret, 1);
  // A residual after a full snu: nothing is written past column 51.
  st.snu.fill(0.0f);
  e = run(50.0f, 56, 26, 0.0f, 1, 52);
  EXPECT_EQ(e.iret, 1);
  EXPECT_EQ(e.nstart, 52);
  e = run(10.0f, 0.05f, 0.0f, 0.0f, 1, 52);
  EXPECT_EQ(e.iret, 0);
}

TEST(DeexDriver, FissionKindBelongsToEachNucleus) {
  reset(14);
  int fissions = 0;
  for (int i = 0; i < 200 && fissions == 0; ++i) fissions = run(50.0f, 238, 92, 0.0f).fission_kinds;
  ASSERT_GT(fissions, 0);
  // The next call has no fission: its nuclei are evaporation residues.
  const event e = run(30.0f, 12, 6, 0.0f);
  EXPECT_EQ(e.fission_kinds, 0);
  if (e.nstart > 2) {
    EXPECT_GT(e.evap_kinds, 0);
  }
}

TEST(DeexDriver, UnphysicalPairsAreConverted) {
  // A break-up nucleus of (5,5) comes out as (5,3); (3,0) as (3,1) or (3,2) evenly.
  reset(15);
  kv::sptu_list.sptu.fill(0.0f);
  int z1 = 0, z2 = 0;
  for (int i = 0; i < 400; ++i) {
    // Cold nuclei go through unchanged.
    const event e = run(0.0f, 3, 0, 0.0f);
    ASSERT_EQ(e.nstart, 3);
    (st.snu(2, 2) == 1.0f ? z1 : z2)++;
  }
  EXPECT_NEAR(z1, 200, 40);  // 4 standard deviations of a fair coin
  const event e = run(0.0f, 5, 5, 0.0f);
  ASSERT_EQ(e.nstart, 3);
  EXPECT_EQ(st.snu(2, 2), 3.0f);
}

TEST(DeexDriver, RepeatedNucleusReusesTheSetUp) {
  reset(16);
  run(985.0f, 197, 79, 0.0f);
  const int f1 = kv::zvezd1_state.framik_calls, f2 = kv::zvezd1_state.fragte_calls;
  ASSERT_GT(f1 + f2, 0);
  run(985.0f, 197, 79, 0.0f);
  EXPECT_EQ(kv::zvezd1_state.framik_calls, f1);
  EXPECT_EQ(kv::zvezd1_state.fragte_calls, f2);
}

TEST(DeexDriver, DrawOfOneEndsTheHotCascade) {
  // A draw of exactly 1.0 lands on the rounded sum of the widths and selects no channel: the
  // message names the channel count plus one, and the cascade ends with the nucleus as it came,
  // its one entry in the list.
  reset(17);
  float u = 0.3f, a = 100, z = 44, px = 0.01f, py = 0, pz = 0.2f;
  int32_t nhot = 0;
  kvtest::next_draw_is_one();
  testing::internal::CaptureStdout();
  kv::evahot(u, a, z, px, py, pz, nhot);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  ERROR IN EPAHOT - LM=   69"), std::string::npos) << out;
  EXPECT_EQ(nhot, 1);
  EXPECT_EQ(a, 100.0f);
  EXPECT_EQ(z, 44.0f);
  EXPECT_FLOAT_EQ(u, 0.3f);
  EXPECT_FLOAT_EQ(pz, 0.2f);
  EXPECT_EQ(kv::smpe_list.smpe(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(kv::smpe_list.smpe(3, 1), 0.3f);
  // chosaz after a draw of 1.0 still gives a partition of positive weight.
  kv::deex_settings.ima = 3;
  float t = 0, m = 0;
  kv::framik(40, 20, 5.0f, 2.0f, 16.0f, t, m);
  kvtest::next_draw_is_one();
  float pa[40], paz[40];
  int32_t nf = 0;
  kv::chosaz(40, 20, t, nf, pa, paz);
  double sa = 0;
  for (int i = 0; i < nf; ++i) sa += pa[i];
  EXPECT_EQ(sa, 40);
}

TEST(DeexDriver, FailureWordGivesIretOne) {
  reset(18);
  kv::deex_failure.failed = 1;  // as a capped sampler leaves it
  const event e = run(50.0f, 56, 26, 0.0f);
  EXPECT_EQ(e.iret, 1);
  EXPECT_EQ(e.nstart, 2);
  EXPECT_EQ(e.kstart, 1);
  EXPECT_EQ(kv::deex_failure.failed, 0);
  EXPECT_EQ(run(50.0f, 56, 26, 0.0f).iret, 0);
}

TEST(DeexDriverDeathTest, RefusesSettingsThatDivideByZero) {
  struct c {
    long index;
    float value;
  };
  for (const c k :
       {c{22, -0.5f}, c{25, 0.0f}, c{26, -1.0f}, c{28, 0.0f}, c{33, -1.0f}, c{34, 0.0f}}) {
    kv::inlevr();
    kv::level_parameters.parlev(k.index) = k.value;
    EXPECT_EXIT(kv::check_deex_settings(), testing::ExitedWithCode(78),
                "Generator parameter " + std::to_string(k.index));
  }
  kv::inlevr();
  kv::check_deex_settings();  // the defaults pass
}

}  // namespace

namespace {

// No stage makes energy from nothing: Fermi break-up, evaporation with fission and
// multifragmentation of a nucleus at rest release at most its excitation, counted with the
// evaporation masses for every product (break-up and multifragmentation use masses of their own,
// which differ by a fraction of an MeV; the fragments' own excitation leaves as untransported
// photons, so the balance may fall short).
TEST(DeexDriver, NoStageReleasesMoreThanTheExcitation) {
  struct c {
    const char* name;
    float u, a, z;
    int events;
  } const cases[] = {
      {"C-12 30 MeV", 30.0f, 12, 6, 100},     {"C-12 100 MeV", 100.0f, 12, 6, 100},
      {"O-16 160 MeV", 160.0f, 16, 8, 100},   {"Be-9 40 MeV", 40.0f, 9, 4, 100},
      {"Fe-56 50 MeV", 50.0f, 56, 26, 20},    {"U-238 50 MeV", 50.0f, 238, 92, 10},
      {"Ca-40 10 MeV/u", 400.0f, 40, 20, 10}, {"Ag-107 3 MeV/u", 321.0f, 107, 47, 10}};
  for (const auto& k : cases) {
    reset(21);
    for (int i = 0; i < k.events; ++i) {
      const event e = run(k.u, k.a, k.z, 0.0f);
      ASSERT_EQ(e.iret, 0) << k.name;
      const double released = e.ekin + e.left + e.excess - delam_excess(k.a, k.z);
      EXPECT_LE(released, k.u + 0.005 * k.u + 0.5) << k.name << " event " << i;
    }
  }
}

}  // namespace
