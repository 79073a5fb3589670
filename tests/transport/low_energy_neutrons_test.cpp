// Low-energy neutrons: the group constants, the macroscopic tables and the multigroup transport.
#include "transport/low_energy_neutrons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "geometry/geometry_blocks.hpp"
#include "media/media_tables.hpp"
#include "phantom_run.hpp"
#include "run/beam_parameters.hpp"
#include "run/directions.hpp"
#include "run/random.hpp"
#include "transport/neutrons/group_constants.hpp"
#include "transport/neutrons/low_energy_transport.hpp"
#include "transport/particle_tree.hpp"
#include "transport/reaction_services.hpp"

namespace {

using namespace kv;

auto& nc = neutron_constants;
auto& ln = low_energy_neutron;
auto& nt = low_energy_neutron.neut;

float water_h = 0.0f, water_o = 0.0f;  // 10^27 atoms/cm3, as mat.dat's water gives them

void set_up_sphere() {
  static bool done = false;
  if (done) return;
  phantom::set_up(phantom::pencil_beam("JPART0 2\n", 200.0, 0, 0), phantom::sphere_geo_dat);
  water_h = medium_tables.elmix(2, 1, 1);
  water_o = medium_tables.elmix(2, 2, 1);
  done = true;
}

// Makes medium 1 a single nuclide with the given number-density factor and rebuilds the tables.
void make_medium_one(int32_t nuclide, float factor) {
  medium_tables.nelemd(2, 1) = 1;
  medium_tables.elmix(1, 1, 1) = float(nuclide);
  medium_tables.elmix(2, 1, 1) = factor;
  lnmacr();
}

void make_water() {
  medium_tables.nelemd(2, 1) = 2;
  medium_tables.elmix(1, 1, 1) = 1.0f;
  medium_tables.elmix(2, 1, 1) = water_h;
  medium_tables.elmix(1, 2, 1) = 8.0f;
  medium_tables.elmix(2, 2, 1) = water_o;
  lnmacr();
}

void load_source(float e, float x, float y, float z, int32_t zone) {
  nt.fill(0.0f);
  nt(1) = x, nt(2) = y, nt(3) = z;
  nt(4) = 1.0f, nt(5) = 0.0f, nt(6) = 1.0f;
  nt(7) = e;
  nt(8) = 1.0f;
  nt(9) = float(zone);
}

double tally_sum(int word) {
  double s = 0.0;
  for (int32_t z = 1; z <= geometry_bodies_zones.numzon; ++z)
    s += low_energy_tallies.estim(word, z);
  return s;
}

double spectrum_energy(const fixed_array<double, ln_group, dim<1, 2>>& s) {
  double e = 0.0;
  for (int32_t g = -1; g <= 26; ++g) e += s(g, 2);
  return e;
}

std::string log_text() {
  std::ifstream in(std::string(input_file_paths.wdir) + "run.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(NeutronGroups, GroupOfAnEnergyFollowsTheBounds) {
  struct c {
    float e;
    int32_t g;
  } cases[] = {{20.0f, -1}, {14.5f, -1},    {14.0001f, -1}, {14.0f, 0},  {10.5f, 1},
               {1.0f, 5},   {2.15e-7f, 26}, {2.2e-7f, 25},  {1e-9f, 26}, {0.0f, 26}};
  for (const auto& k : cases) EXPECT_EQ(ngroup(k.e), k.g) << k.e;
}

TEST(NeutronGroups, ElementsWithDataAndSpecialNuclides) {
  // Elements with an evaluation or a stand-in, and the special nuclides; Ta, W and Re have none.
  const int32_t with[] = {1,  2,  3,  4,  5,   6,   7,   8,   9,   11,  12, 13, 14, 15,
                          16, 17, 18, 19, 20,  22,  23,  24,  25,  26,  27, 28, 29, 30,
                          31, 32, 33, 41, 42,  47,  48,  50,  63,  64,  68, 79, 80, 82,
                          83, 90, 92, 94, 101, 102, 103, 104, 105, 106, 107};
  int32_t n = 0;
  for (int32_t i = 1; i <= ln_nuclei; ++i) n += nc.iren(i) > 0 ? 1 : 0;
  EXPECT_EQ(n, int32_t(std::size(with)));
  for (int32_t i : with) EXPECT_EQ(nc.iren(i), i) << i;
  for (int32_t i : {10, 21, 73, 74, 75, 108}) EXPECT_EQ(nc.iren(i), -1) << i;
}

TEST(NeutronGroups, TellingValuesOfTheConstants) {
  // The thermal group averages a 1/v absorber to 0.834 of its 2200 m/s value. Natural boron
  // absorbs about 760 b there (19.9 % boron-10), not B-11's 0.005 b; hydrogen 0.332 b.
  EXPECT_NEAR(nc.sgln(26, 3, 5) / 0.834f, 760.0f, 30.0f);
  EXPECT_NEAR(nc.sgln(26, 3, 1), 0.834f * 0.332f, 0.02f);
  // Uranium-235 fissions with about 2.43 neutrons at thermal energies.
  EXPECT_NEAR(nc.sgln(26, 2, 103), 2.43f, 0.02f);
  // The fission spectrum columns add up to 1 and the boron-10 thermal branch is 94 % excited.
  for (int32_t j = 1; j <= 10; ++j) {
    float s = 0.0f;
    for (int32_t r = 1; r <= 15; ++r) s += nc.fission_spectrum(r, j);
    EXPECT_NEAR(s, 1.0f, 2e-4f) << j;
  }
  EXPECT_NEAR(nc.alpha1(26) / (nc.alpha0(26) + nc.alpha1(26)), 0.937f, 0.002f);
  // The transfer sum covers the inelastic cross section: (n,2n) only adds to it.
  for (int32_t i = 1; i <= ln_nuclei; ++i) {
    if (nc.iren(i) < 1) continue;
    for (int32_t g = -1; g <= 12; ++g) {
      EXPECT_GE(nc.suv(13, g, i), nc.sgln(g, 4, i) * 0.98f - 1e-6f) << i << " " << g;
    }
    for (int32_t g = 13; g <= 26; ++g) EXPECT_EQ(nc.sgln(g, 4, i), 0.0f) << i << " " << g;
  }
}

TEST(NeutronGroups, LightElementsCarryTheirAbsorbingIsotope) {
  // Natural lithium (7.59 % Li-6) and helium (1.34e-6 He-3): the thermal-group absorption is
  // the abundance-weighted sum of the isotopes', the main isotope (Li-7 0.045 b, He-4 none at
  // 2200 m/s) weighted by the thermal group's 1/v factor 0.834. Li-6 and He-3 are the special
  // nuclides 105 and 104 with their own constants.
  struct light {
    int32_t element, isotope;
    float share, main_barn;
  };
  const light cases[] = {{3, 105, 0.0759f, 0.045f}, {2, 104, 1.34e-6f, 0.0f}};
  for (const light& c : cases) {
    const float expect =
        c.share * nc.sgln(26, 3, c.isotope) + (1.0f - c.share) * 0.834f * c.main_barn;
    EXPECT_NEAR(nc.sgln(26, 3, c.element), expect, 0.05f * expect) << c.element;
  }
  // About 71 b at 2200 m/s for natural lithium, not Li-7's 0.045 b.
  EXPECT_NEAR(nc.sgln(26, 3, 3) / 0.834f, 71.0f, 3.5f);
}

TEST(NeutronSetUp, MacroscopicTablesOfWaterAndHydrogen) {
  set_up_sphere();
  make_water();
  // Total: 1000 x sum of (factor x S-TOT), factors in 10^27 atoms/cm3 and barns.
  EXPECT_NEAR(water_h, 6.686e-5f, 1e-7f);
  EXPECT_NEAR(water_o, 3.343e-5f, 1e-7f);
  for (int32_t g : {-1, 5, 26}) {
    const float h = nc.sgln(g, 1, 1) + nc.sgln(g, 3, 1) + nc.sgln(g, 4, 1) + nc.sgln(g, 5, 1);
    const float o = nc.sgln(g, 1, 8) + nc.sgln(g, 3, 8) + nc.sgln(g, 4, 8) + nc.sgln(g, 5, 8);
    EXPECT_NEAR(simaln(g, 1, 1), 1000.0f * (water_h * h + water_o * o), 1e-4f * simaln(g, 1, 1));
  }
  // Epithermal hydrogen scatters with its free-atom cross section, 20.4 b, oxygen with 3.8 b.
  EXPECT_NEAR(nc.sgln(20, 5, 1), 20.4f, 0.3f);
  EXPECT_NEAR(nc.sgln(20, 5, 8), 3.8f, 0.2f);
  // Hydrogen alone: transport = 1000 x factor x (S-TOT - COS EL x S-EL).
  make_medium_one(1, 5e-5f);
  for (int32_t g = -1; g <= 26; ++g) {
    const float expect = 1000.0f * 5e-5f * (nc.sgln(g, 7, 1) - nc.sgln(g, 6, 1) * nc.sgln(g, 5, 1));
    EXPECT_NEAR(simaln(g, 2, 1), expect, 1e-4f * expect) << g;
  }
  make_water();
}

TEST(NeutronSetUp, NeonWithoutDataStopsOnlyBelowTheTopGroup) {
  set_up_sphere();
  const float saved = beam_parameters.neutrlcut;
  medium_tables.nelemd(2, 1) = 3;
  medium_tables.elmix(1, 3, 1) = 10.0f;
  medium_tables.elmix(2, 3, 1) = 1e-5f;
  beam_parameters.neutrlcut = 10.0f;
  EXPECT_EXIT(lnmacr(), testing::ExitedWithCode(1), "");
  const std::string log = log_text();
  EXPECT_NE(log.find(" SORRY, THERE IS NO NEUTRON DATA FOR NUCLEUS Ne(10, 20) IN ARRAY SGLN"),
            std::string::npos);
  EXPECT_NE(log.find("TRANSPORT WILL NOT START\nNo neutron data for nucleus Ne (Z=          10 )\n"
                     "Transport can be enabled by setting lower energy cutoff for neutrons to "
                     "value higher than 14.5 MeV (see NEUTRLCUT in beam.dat)"),
            std::string::npos);
  beam_parameters.neutrlcut = 15.0f;
  lnmacr();
  const float with_neon = simaln(26, 1, 1);
  make_water();
  EXPECT_EQ(with_neon, simaln(26, 1, 1));
  beam_parameters.neutrlcut = saved;
}

TEST(NeutronCollisions, HydrogenScatteringGivesAUniformEnergy) {
  set_up_sphere();
  ln.lnelem = 1, ln.lnnuc = 1, ln.group = 5;
  constexpr int n = 100000, bins = 20;
  int count[bins] = {};
  for (int k = 0; k < n; ++k) {
    nt(7) = 1.0f;
    float mu, sf, cf, e;
    elscln(mu, sf, cf, e);
    ASSERT_NEAR(sf * sf + cf * cf, 1.0f, 1e-5f);
    ++count[std::min(bins - 1, int(e * bins))];
  }
  double chi2 = 0.0;
  for (int c : count) chi2 += (c - n / bins) * double(c - n / bins) / (n / bins);
  EXPECT_LT(chi2, 43.8);  // 19 degrees of freedom, p = 0.001
}

TEST(NeutronCollisions, SlowingDownOnHydrogenTakesOnePlusTheLethargyInCollisions) {
  // Each collision on hydrogen multiplies E by a uniform number, so the lethargy gained is
  // exponential with mean 1: the collisions to fall below E_th number 1 + ln(E0 / E_th).
  set_up_sphere();
  ln.lnelem = 1, ln.lnnuc = 1;
  constexpr int n = 4000;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    nt(7) = 1.0f;
    int c = 0;
    while (ngroup(nt(7)) != 26) {
      ln.group = ngroup(nt(7));
      float mu, sf, cf, e;
      elscln(mu, sf, cf, e);
      nt(7) = e;
      ++c;
    }
    sum += c;
  }
  const double expect = 1.0 + std::log(1.0 / 2.15e-7);
  EXPECT_NEAR(sum / n, expect, 5.0 * std::sqrt(expect / n));
  // A thermal neutron keeps its energy.
  nt(7) = 1e-7f;
  ln.group = 26;
  float mu, sf, cf, e;
  elscln(mu, sf, cf, e);
  EXPECT_EQ(e, 1e-7f);
}

TEST(NeutronCollisions, BoronTenCaptureSplitsByTheBranchRatio) {
  set_up_sphere();
  clerln();
  for (int32_t g : {26, 10}) {
    ln.group = g, ln.lnzon = 2;
    nt(7) = 1e-7f, nt(8) = 0.5f;
    constexpr int n = 100000;
    int excited = 0;
    for (int k = 0; k < n; ++k) {
      boron10();
      ASSERT_TRUE(ln.q_b10 == 2.31f || ln.q_b10 == 2.792f);
      excited += ln.q_b10 == 2.31f ? 1 : 0;
    }
    const double p = nc.alpha1(g) / (nc.alpha0(g) + nc.alpha1(g));
    EXPECT_NEAR(double(excited) / n, p, 5.0 * std::sqrt(p * (1 - p) / n)) << g;
  }
  // Every capture is weighted: 2 x 10^5 captures of weight 0.5.
  EXPECT_DOUBLE_EQ(low_energy_tallies.capt_b10(2), 100000.0);
  EXPECT_GT(low_energy_tallies.dose_b10(2), 100000.0 * 2.31);
  EXPECT_LT(low_energy_tallies.dose_b10(2), 100000.0 * 2.7921);
}

TEST(NeutronCollisions, InelasticAboveTheTransferTableEndsTheRun) {
  ln.group = 13, ln.lnnuc = 8;
  set_up_sphere();
  EXPECT_EXIT(prepin(), testing::ExitedWithCode(70), "");
  EXPECT_NE(log_text().find(" PREPIN DIAGNOSTIC: ILLEAGAL NGRUP= 13, IXINIT="), std::string::npos);
}

TEST(NeutronTransport, WaterSphereSlowsDownAndCapturesOnHydrogen) {
  set_up_sphere();
  make_water();
  beam_parameters.neutrlcut = 0.0f;
  constexpr int n = 400;
  int thermal = 0, on_hydrogen = 0, captured = 0;
  double collisions = 0.0;
  for (int k = 0; k < n; ++k) {
    load_source(1.0f, 0.0f, 0.0f, 40.0f, 2);
    int c = 0;
    bool counted = false;
    for (;;) {
      ln.group = ngroup(nt(7));
      if (ln.group == 26 && !counted) {
        collisions += c, ++thermal, counted = true;
      }
      int32_t flag;
      rangln(flag);
      ASSERT_EQ(flag, 0);
      if (ln.lnstat == 3) break;
      prepln();
      typeln();
      ASSERT_TRUE(ln.lntype == 2 || ln.lntype == 4) << ln.lntype;
      if (ln.lntype == 2) {
        ++captured;
        on_hydrogen += ln.lnelem == 1 ? 1 : 0;
        break;
      }
      float mu, sf, cf, e, ct2, sf2, cf2, st2;
      elscln(mu, sf, cf, e);
      subrot(nt(4), nt(5), nt(6), mu, sf, cf, ct2, sf2, cf2, st2);
      nt(4) = ct2, nt(5) = sf2, nt(6) = cf2, nt(7) = e;
      ++c;
    }
  }
  const double mean = collisions / thermal;
  std::printf("mean collisions from 1 MeV to the thermal group in water: %.2f (%d neutrons)\n",
              mean, thermal);
  // ln(E0 / E_th) / xi = 16.7 with xi = 0.92; oxygen takes a larger share of the collisions at
  // MeV energies, where its cross section approaches hydrogen's, so a few more are expected.
  EXPECT_GT(mean, 15.5);
  EXPECT_LT(mean, 21.0);
  // Hydrogen's thermal capture (0.33 b) outweighs oxygen's (0.2 mb) by far; few leave 30 cm.
  EXPECT_GT(captured, n * 8 / 10);
  EXPECT_GE(on_hydrogen, captured - 1);
}

TEST(NeutronTransport, EnergyOfTheNeutronsIsAccountedForExactly) {
  // Source energy = captures + collision losses + leaving + cut-off, where no fission occurs.
  set_up_sphere();
  struct c {
    int32_t nuclide;
    float factor, e, cut;
  } cases[] = {{0, 0.0f, 2.0f, 1e-6f}, {0, 0.0f, 14.2f, 0.0f}, {4, 1.236e-4f, 14.2f, 0.01f}};
  for (const auto& k : cases) {
    if (k.nuclide == 0)
      make_water();
    else
      make_medium_one(k.nuclide, k.factor);
    beam_parameters.neutrlcut = k.cut;
    clerln();
    double source = 0.0;
    for (int i = 0; i < 200; ++i) {
      load_source(k.e, 0.0f, 0.0f, 40.0f, 2);
      source += k.e;
      int32_t status;
      loent(status);
      ASSERT_EQ(status, 0);
    }
    const auto& t = low_energy_tallies;
    const double out = tally_sum(6) + tally_sum(8) + tally_sum(10) + tally_sum(12) +
                       spectrum_energy(t.leaving_spectrum) + spectrum_energy(t.cutoff_spectrum);
    EXPECT_NEAR(out, source, 1e-5 * source) << k.nuclide << " " << k.e;
    EXPECT_DOUBLE_EQ(spectrum_energy(t.source_spectrum), tally_sum(2));
  }
  make_water();
}

TEST(NeutronTransport, PairsThatCannotFitBelowTheEnergyKeepOneNeutron) {
  // Beryllium whose transfers all stay in the group: above 0.1 MeV, where its (n,2n) lies, a
  // pair can never sum below E.
  set_up_sphere();
  const auto saved = nc.suv;
  for (int32_t g = -1; g <= 12; ++g) {
    for (int32_t k = 2; k <= 12; ++k) nc.suv(k, g, 4) = 0.0f;
    nc.suv(1, g, 4) = nc.suv(13, g, 4);
  }
  make_medium_one(4, 1.236e-4f);
  beam_parameters.neutrlcut = 1.0f;
  clerln();
  for (int i = 0; i < 50; ++i) {
    load_source(14.4f, 0.0f, 0.0f, 40.0f, 2);
    int32_t status;
    loent(status);
    ASSERT_EQ(status, 0);
  }
  EXPECT_GT(low_energy_tallies.capped_redraws, 0);
  EXPECT_EQ(tally_sum(9), 0.0);  // no pair was ever kept
  EXPECT_GE(tally_sum(8), 0.0);
  nc.suv = saved;
  make_water();
}

TEST(NeutronTransport, EdgeCasesOfTheSourceAndTheStack) {
  set_up_sphere();
  make_water();
  // A source at exactly the cut-off ends at once at the cut-off.
  beam_parameters.neutrlcut = 0.5f;
  clerln();
  load_source(0.5f, 0.0f, 0.0f, 40.0f, 2);
  int32_t status;
  loent(status);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(low_energy_tallies.cutoff_spectrum(ngroup(0.5f), 1), 1.0);
  // A source stored outside every zone leaves without touching the media tables.
  clerln();
  load_source(1.0f, 0.0f, 0.0f, 40.0f, 0);
  loent(status);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(low_energy_tallies.leaving_spectrum(5, 1), 1.0);
  // In vacuum the neutron crosses to the boundary without a collision, as one recorded step.
  beam_parameters.neutrlcut = 0.0f;
  load_source(1.0f, 0.0f, 0.0f, -50.0f, 1);
  nt(4) = -1.0f;
  ln.group = 5;
  int32_t flag;
  rangln(flag);
  EXPECT_EQ(ln.lnstat, 3);
  ASSERT_EQ(ln.nsteps, 1);
  EXPECT_EQ(ln.itepln(3, 1), 1000);
  EXPECT_NEAR(ln.stepln(4, 1), 50.0f, 1e-4f);
  // Time of flight: 50 cm at 1 MeV is 50 / 30000 x sqrt(470) us = 36 ns.
  EXPECT_NEAR(nt(11), 50.0f / 30000.0f * std::sqrt(470.0f), 1e-6f);
  // Fissions in uranium-235 fill the stack: the source ends with status 2 and the NEUTLO line.
  make_medium_one(103, 4.83e-5f);
  isourn(7, 1) = 1;
  for (int w = 1; w <= 13; ++w) sourn(w, 2) = 0.0f;
  sourn(3, 2) = 40.0f, sourn(4, 2) = 1.0f, sourn(6, 2) = 1.0f, sourn(7, 2) = 2.0f;
  sourn(8, 2) = 1.0f, sourn(9, 2) = 2.0f;
  neutlo();
  EXPECT_NE(log_text().find("NEUTLO DIAGNOSTIC: LABNOR= 2"), std::string::npos);
  EXPECT_NE(log_text().find("NEUTRON MEMORY OVERFILLING, NFISN="), std::string::npos);
  isourn(7, 1) = 0;
  make_water();
}

}  // namespace
