// Whole histories in a water phantom: stopping depths, straggling, reproducibility, the error
// rules of the step loop and the density rule of a charged step.
#include "transport/step/step_loop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/ct_volume.hpp"
#include "geometry/geometry_blocks.hpp"
#include "geometry/zone_queries.hpp"
#include "media/range_tables.hpp"
#include "media/straggling.hpp"
#include "media/table_lookups.hpp"
#include "phantom_run.hpp"
#include "run/beam_parameters.hpp"
#include "run/history_blocks.hpp"
#include "support/test_support.hpp"
#include "target_only_generator.hpp"
#include "transport/beam/beam_sampling.hpp"
#include "transport/cutoffs.hpp"
#include "transport/low_energy_neutrons.hpp"
#include "transport/neutrons/low_energy_transport.hpp"
#include "transport/particle_tree.hpp"
#include "transport/reaction_services.hpp"
#include "transport/tree/history.hpp"

namespace {

using kvtest::in_child;

// Primary row (start 2, end 3) of the last history: end depth, end state, end energy.
struct primary_end {
  double z;
  int32_t kstate;
  double t;
};
primary_end last_primary() { return {kv::tree(3, 3), kv::itree(7, 3), kv::tree(7, 3)}; }

struct depth_case {
  const char* particle;  // beam.dat lines naming the primary
  double t;              // MeV per nucleon
  int32_t jpart, z, a;
  double pstar;  // cm, published CSDA range in liquid water, 0 when not compared
};

// Without straggling and scattering every primary stops at the range of the run's table for its
// energy, less at most the residual range at the cut-off (0.8 um for a proton: the last piece
// carries the particle from its last energy to rest), and that range agrees with the published CSDA
// ranges of protons in water (NIST PSTAR: 7.718, 15.76 and 25.96 g/cm2 at 100, 150, 200 MeV;
// the table's own I-value of water differs slightly from PSTAR's 75 eV, hence 1 %).
TEST(StepLoop, StopsAtTheTableRangeWithoutFluctuations) {
  const depth_case cases[] = {
      {"JPART0 2\n", 100.0, 2, 1, 1, 7.718},
      {"JPART0 2\n", 150.0, 2, 1, 1, 15.76},
      {"JPART0 2\n", 200.0, 2, 1, 1, 25.96},
      {"JPART0 25\nHIPROJ 12 6\n", 290.0, 25, 6, 12, 0.0},
  };
  for (const auto& c : cases) {
    const std::string out = in_child([&] {
      phantom::set_up(phantom::pencil_beam(c.particle, c.t, 0, 0));
      const double range = kv::kv_range_wrap(c.t * c.a, c.jpart, 1, c.z, c.a);
      const double rcut = kv::kv_range_wrap(0.025 * c.a, c.jpart, 1, c.z, c.a);
      std::string bad;
      for (int32_t n = 1; n <= 3; ++n) {
        kv::gentre(n);
        const primary_end e = last_primary();
        if (e.z < range - rcut - 1e-6 * range || e.z > range + 1e-6 * range || e.kstate != 4 ||
            std::fabs(e.t - 0.025) > 1e-6)
          bad += "depth " + std::to_string(e.z) + " table " + std::to_string(range) + " cut " +
                 std::to_string(rcut) + " state " + std::to_string(e.kstate) + "; ";
      }
      if (c.pstar > 0.0 && std::fabs(range / c.pstar - 1.0) > 0.01)
        bad += "table range " + std::to_string(range);
      return bad.empty() ? std::string("ok") : bad;
    });
    EXPECT_EQ(out, "ok") << c.particle << c.t << " MeV";
  }
}

// With the default Vavilov straggling and Moliere scattering the mean stopping depth stays
// within 0.2 % of the table range, and the spread of the depths is the range straggling of
// Bohr's theory, about 1.1 % of the range of protons in water (ICRU Report 49); the bounds
// allow for the statistical error of 200 histories (5 % of the spread).
TEST(StepLoop, StragglingSpreadsTheStoppingDepthsAsBohrsTheory) {
  const std::string out = in_child([] {
    phantom::set_up(phantom::pencil_beam("JPART0 2\n", 150.0, 2, 2));
    const double range = kv::kv_range_wrap(150.0, 2, 1, 1, 1);
    double s1 = 0.0, s2 = 0.0;
    const int n = 200;
    for (int32_t h = 1; h <= n; ++h) {
      kv::gentre(h);
      const double z = last_primary().z;
      s1 += z;
      s2 += z * z;
    }
    const double mean = s1 / n, spread = std::sqrt(s2 / n - mean * mean) / range;
    if (std::fabs(mean / range - 1.0) > 0.002 || spread < 0.0095 || spread > 0.0125)
      return "mean " + std::to_string(mean / range) + " spread " + std::to_string(spread);
    return std::string("ok");
  });
  EXPECT_EQ(out, "ok");
}

// Everything that a history leaves: the tree and the track store, as a text.
std::string history_records(int histories) {
  std::string r;
  char buf[64];
  for (int32_t n = 1; n <= histories; ++n) {
    kv::gentre(n);
    for (int32_t row = 1; row <= kv::tree_control.nstran; ++row) {
      std::snprintf(buf, sizeof buf, "%.17g %.17g %d;", kv::tran(1, row), kv::tran(5, row),
                    kv::itran(4, row));
      r += buf;
    }
    for (int32_t row = 1; row <= kv::tree_control.line2; ++row) {
      std::snprintf(buf, sizeof buf, "%.9g %.9g %d;", kv::tree(3, row), kv::tree(7, row),
                    kv::itree(7, row));
      r += buf;
    }
  }
  return r;
}

// One seed gives the same tree and track records bit for bit; another seed offset (-N) gives
// another sequence.
TEST(StepLoop, OneSeedRepeatsTheHistoriesAndAnOffsetChangesThem) {
  const std::string beam = phantom::pencil_beam("JPART0 2\n", 100.0, 2, 2);
  auto run = [&](int offset) {
    return in_child([&] {
      phantom::set_up(beam, phantom::geo_dat, offset);
      return history_records(5);
    });
  };
  const std::string a = run(-1), b = run(-1), c = run(7);
  EXPECT_GT(a.size(), 100u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

// A geometry whose outer zone is vacuum without end: no boundary is ever found there.
const char* const endless_vacuum_geo =
    "    0    0          water phantom in endless vacuum\n"
    "  RPP    1     -50.0      50.0     -50.0      50.0     -10.0     100.0\n"
    "  RPP    2     -20.0      20.0     -20.0      20.0       0.0      40.0\n"
    "  END\n"
    "  001    2     +1     -2\n"
    "  002    1     +2\n"
    "  003    1     -1\n"
    "  END\n"
    "    1    2    3\n"
    " 1000    1 1000\n";

std::string beam_at(const std::string& particle, double t, double z) {
  return particle + "TMAX0 " + std::to_string(t) + " 0.0\nBEAMPOS 0.0 0.0 " + std::to_string(z) +
         "\nSTRAGG 0\nMSCAT 0\nNUCRE 0\nNSTAT 10 0\n";
}

// Particles found in no zone are discarded with a warning; the 102nd ends the run with 78.
TEST(StepLoopDeathTest, UndefinedZonesEndTheRunAfterOneHundredAndOne) {
  GTEST_FLAG_SET(death_test_style, "fast");
  auto run = [](int32_t histories) {
    phantom::set_up(beam_at("JPART0 2\n", 100.0, -20.0));
    kv::kv_message_set_level(2);  // errors on standard error
    for (int32_t n = 1; n <= histories; ++n) {
      kv::gentre(n);
      if (kv::itree(7, 3) != 3 || kv::stepr(2, 1) != 0.0) std::exit(2);
    }
    std::exit(0);
  };
  EXPECT_EXIT(run(101), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run(102), testing::ExitedWithCode(78), "Too many particles lost");
}

// Photons (without EMTRANS), electrons, positrons and neutrinos are never transported.
TEST(StepLoopDeathTest, UntransportableKindsEndTheRunWith70) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (int32_t jpart : {12, 13, 14, 17, 18, 19, 20}) {
    EXPECT_EXIT(
        {
          phantom::set_up(beam_at("JPART0 2\n", 100.0, 1.0));
          kv::kv_message_set_level(2);  // errors on standard error
          kv::clear();
          kv::establ();
          kv::tree_control.line2 = 2;
          kv::itree(1, 2) = jpart;
          kv::tree(9, 2) = 2.0f;
          kv::tree(7, 2) = 10.0f;
          kv::tree(4, 2) = 1.0f;
          int32_t failed = 0;
          kv::range(failed);
          std::exit(0);
        },
        testing::ExitedWithCode(70), "ABNORMAL JPART")
        << jpart;
  }
}

// A particle that would need a 5000th step record reports failure, with 4999 steps recorded.
// A world with an explicit outside zone (zone 3, medium 1000, no boundary): a proton that leaves
// the phantom behind (100 MeV, started beyond it) flies through the vacuum into the outside and
// leaves the geometry there, instead of taking zero-length steps in place.
TEST(StepLoop, AParticleInTheUnboundedOutsideLeaves) {
  const std::string out = in_child([] {
    phantom::set_up(beam_at("JPART0 2\n", 100.0, 200.0), endless_vacuum_geo);
    kv::clear();
    kv::establ();
    int32_t ntree = 1;
    kv::kv_beam_next_primary(ntree);
    int32_t empty = 0, failed = 0;
    kv::takpar(empty);
    kv::range(failed);
    return std::to_string(failed) + " " + std::to_string(kv::itree(7, 3)) + " " +
           std::to_string(int(kv::stepr(2, 1)));
  });
  EXPECT_EQ(out, "0 3 0");
}

// The low-energy neutron flight obeys the same rule: a source neutron that flies out of the
// vacuum box into the unbounded outside leaves there, in two flights.
TEST(StepLoop, ALowEnergyNeutronInTheUnboundedOutsideLeaves) {
  const std::string out = in_child([] {
    phantom::set_up(beam_at("JPART0 2\n", 100.0, 0.0), endless_vacuum_geo);
    auto& nt = kv::low_energy_neutron.neut;
    nt.fill(0.0f);
    nt(3) = 60.0f;                             // in the vacuum box beyond the phantom
    nt(4) = 1.0f, nt(5) = 0.0f, nt(6) = 1.0f;  // along +z
    nt(7) = 1.0f, nt(8) = 1.0f, nt(9) = 1.0f;  // 1 MeV, weight 1, zone 1
    int32_t flag = 0;
    kv::rangln(flag);
    return std::to_string(flag) + " " + std::to_string(kv::low_energy_neutron.lnstat) + " " +
           std::to_string(kv::low_energy_neutron.nsteps);
  });
  EXPECT_EQ(out, "0 3 1");
}

// A particle that needs more than 4999 steps fails: a neutron in an unbounded zone of very thin
// water (the outside of this world, 1e-12 g/cm3) crosses its far "boundary" again and again,
// using up almost none of its optical depth.
const char* const water_outside_geo =
    "    0    0          vacuum box in endless water\n"
    "  RPP    1     -50.0      50.0     -50.0      50.0     -10.0     100.0\n"
    "  END\n"
    "  001    1     +1\n"
    "  002    1     -1\n"
    "  END\n"
    "    1    2\n"
    " 1000    1\n";

TEST(StepLoop, TheFiveThousandthStepFailsTheParticle) {
  const std::string out = in_child([] {
    phantom::set_up(beam_at("JPART0 1\n", 100.0, 0.0), water_outside_geo, -1,
                    "MEDIUM 1\nSTATE 2\nRHO 1e-12\nNUCLID 1 2.0\nNUCLID 8 1.0\nEND\n");
    kv::clear();
    kv::establ();
    int32_t ntree = 1;
    kv::kv_beam_next_primary(ntree);
    int32_t empty = 0, failed = 0;
    kv::takpar(empty);
    kv::range(failed);
    return std::to_string(failed) + " " + std::to_string(int(kv::stepr(2, 1)));
  });
  EXPECT_EQ(out, "1 4999");
}

// A history that fails every time is run again at most 1000 times; then the run ends with 70,
// naming the primary and the reason.
TEST(StepLoopDeathTest, RestartsOfOnePrimaryAreCapped) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        phantom::set_up(beam_at("JPART0 7\n", 50.0, -1.0));
        kv::kv_message_set_level(2);  // errors on standard error
        nuclear_test::use_target_only_events();
        kv::gentre(1);  // a stopped antiproton is captured: a reaction
        if (kv::history_restarts.total != 0) std::exit(2);
        kv::reaction_generator.generate = nuclear_test::abandoned_event;
        kv::gentre(2);
        std::exit(0);
      },
      testing::ExitedWithCode(70),
      "History +2 +restarted +1000 +times; last reason: the reaction generator gave up");
}

struct end_case {
  const char* particle;
  double t;
  int32_t kstate;
  int32_t steps;   // steps of the primary
  double length;   // cm, total path of the primary; negative: not compared
  int32_t decays;  // decays of the history
  // Products stored by the history: electrons, positrons, electron neutrinos and
  // antineutrinos, muon neutrinos and antineutrinos, photons.
  std::vector<int32_t> stored;
};

// How a primary ends: a fast neutron crosses vacuum, water and vacuum and leaves with its
// energy; a neutral pion decays where it is, in one step of length 0, into two photons; a
// stopped positive pion decays at rest into a mu+ that decays at rest in turn (two decays);
// a stopped antiproton is captured (on hydrogen too); a stopped mu- decays.
TEST(StepLoop, EndStatesOfThePrimaryKinds) {
  const end_case cases[] = {
      {"JPART0 1\n", 100.0, 3, 3, 1.0 + 40.0 + 60.0, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"JPART0 5\n", 100.0, 5, 1, 0.0, 1, {0, 0, 0, 0, 0, 0, 2}},
      {"JPART0 4\n", 50.0, 6, 2, -1.0, 2, {0, 1, 1, 0, 1, 1, 0}},
      {"JPART0 7\n", 50.0, 2, 2, -1.0, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"JPART0 15\n", 50.0, 6, 2, -1.0, 1, {1, 0, 0, 1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::string out = in_child([&] {
      phantom::set_up(beam_at(c.particle, c.t, -1.0));
      nuclear_test::use_target_only_events();
      kv::gentre(1);
      double length = 0.0;
      int32_t records = 0;
      for (int32_t row = 2; row <= kv::tree_control.nstran - 1; ++row) {
        if (kv::itran(3, row) != kv::itree(3, 2)) continue;
        length += kv::tran(1, row);
        ++records;
      }
      const auto& tc = kv::tree_control;
      const std::vector<int32_t> stored = {tc.nemin - 2, tc.nepls - 2, tc.nnuel - 2, tc.nanue - 2,
                                           tc.nnumu - 2, tc.nanum - 2, tc.ngamma - 2};
      std::string r = std::to_string(kv::itree(7, 3)) + " " + std::to_string(records - 1);
      if (c.length >= 0.0 && std::fabs(length - c.length) > 1e-6)
        r += " length " + std::to_string(length);
      if (c.kstate == 3 && kv::tree(7, 3) != float(c.t)) r += " energy changed";
      if (kv::tree(6, 1) != float(c.decays)) r += " decays " + std::to_string(kv::tree(6, 1));
      if (stored != c.stored) r += " stores differ";
      return r;
    });
    EXPECT_EQ(out, std::to_string(c.kstate) + " " + std::to_string(c.steps)) << c.particle;
  }
}

// A particle that starts at or below its cut-off stops at once, in one step of length 0, with
// the end state of the stop rules; a user cut-off above the default gives 7 to every kind.
TEST(StepLoop, StopRulesAtTheCutOff) {
  struct stop_case {
    int32_t jpart;
    float user_cut;  // MeV, 0: the default cut-off
    int32_t kstate;
  };
  const stop_case cases[] = {{2, 0.0f, 4},  {3, 0.0f, 2}, {7, 0.0f, 2},  {8, 0.0f, 2},
                             {4, 0.0f, 6},  {9, 0.0f, 6}, {15, 0.0f, 6}, {16, 0.0f, 6},
                             {24, 0.0f, 4}, {2, 1.0f, 7}, {3, 1.0f, 7}};
  const std::string out = in_child([&] {
    phantom::set_up(beam_at("JPART0 2\n", 100.0, 1.0));
    std::string r;
    for (const auto& c : cases) {
      kv::clear();
      kv::establ();
      const float saved = kv::transport_cutoffs.tminus(c.jpart);
      if (c.user_cut > 0.0f) kv::transport_cutoffs.tminus(c.jpart) = c.user_cut;
      kv::tree_control.line2 = 2;
      kv::itree(1, 2) = c.jpart;
      kv::tree(9, 2) = 2.0f;
      kv::tree(3, 2) = 5.0f;
      kv::tree(7, 2) = c.user_cut > 0.0f ? 0.5f : 0.025f;
      kv::tree(4, 2) = 1.0f;
      int32_t failed = 0;
      kv::range(failed);
      kv::transport_cutoffs.tminus(c.jpart) = saved;
      if (kv::itree(7, 3) != c.kstate || kv::stepr(2, 1) != 1.0 || kv::stepr(4, 2) != 0.0 ||
          kv::tree(3, 3) != 5.0f)
        r += std::to_string(c.jpart) + ": " + std::to_string(kv::itree(7, 3)) + "; ";
    }
    return r.empty() ? std::string("ok") : r;
  });
  EXPECT_EQ(out, "ok");
}

// The density rule: a step of 1/q cm at the density ratio q ends at the energy of 1 cm at the
// nominal density, and the optical depth it uses does not depend on the density.
TEST(StepLoop, StepsScaleWithTheInverseDensityRatio) {
  const std::string out = in_child([] {
    phantom::set_up(beam_at("JPART0 2\n", 150.0, -1.0));
    std::string r;
    char buf[160];
    for (float q : {0.5f, 2.0f}) {
      auto step = [](float rho, double sprim, double& tend, double& s, float& tau, double& tstrag) {
        kv::local_density.rhocur = rho;
        int32_t kstate = 0;
        tau = 1.0f;
        kv::passz(tau, 2, 150.0, 0.025f, 1, sprim, tend, s, kstate, sprim);
        kv::prepstr(2, 150.0, 1);
        kv::stragl(0.025, sprim, 0);
        tstrag = kv::step_straggling.tstep;
      };
      double t1, s1, t2, s2, g1, g2;
      float tau1, tau2;
      step(1.0f, 1.0, t1, s1, tau1, g1);
      step(q, 1.0 / double(q), t2, s2, tau2, g2);
      if (std::fabs(t1 - t2) > 1e-9 * t1 || std::fabs(tau1 - tau2) > 1e-6f ||
          std::fabs(g1 - g2) > 1e-9 * g1 || std::fabs(s2 * q - s1) > 1e-12) {
        std::snprintf(buf, sizeof buf, "q %g: %.12g %.12g tau %.9g %.9g strag %.12g %.12g; ",
                      double(q), t1, t2, double(tau1), double(tau2), g1, g2);
        r += buf;
      }
    }
    return r.empty() ? std::string("ok") : r;
  });
  EXPECT_EQ(out, "ok");
}

// A K0 short decays in flight (no nuclear reactions here) after an exponential path of mean
// p/m c tau, with the published mean life of the K0 short, c tau = 2.6844 cm, and its mass
// 497.611 MeV (Review of Particle Physics, PDG 2022). The sample mean of 2000 paths lies
// within 4 of its standard errors (2.2 % each) of that; every one decays within the 140 cm to
// the end of the geometry. (Charged pions never decay in flight in this system: they decay at
// rest once stopped, so no decay length of theirs exists to test.)
TEST(StepLoop, KaonShortDecaysAtItsPublishedMeanLife) {
  const std::string out = in_child([] {
    const double t = 500.0;
    phantom::set_up(phantom::pencil_beam("JPART0 10\n", t, 0, 0, 0));
    const long histories = 2000;
    long decayed = 0;
    double path = 0.0;
    for (int32_t h = 1; h <= histories; ++h) {
      // A beam of neutral kaons starts as K0 long; the short one, which reactions make, is
      // started here by hand from the beam's primary.
      kv::history_counters.numtre = h;
      kv::clear();
      kv::establ();
      kv::kv_beam_next_primary(h);
      kv::tree(10, 2) = 0.0f;
      kv::tree(11, 2) = 1.0f;
      int32_t empty = 0, failed = 0;
      kv::takpar(empty);
      kv::working_particle.wp(10) = 0.0f;
      kv::working_particle.wp(11) = 1.0f;
      kv::range(failed);
      if (empty != 0 || failed != 0) return std::string("no particle transported");
      const int32_t end = kv::tree_control.line2 + 1;
      if (kv::tree(11, end) != 1.0f) return std::string("not a K0 short");
      if (kv::itree(7, end) != 5) continue;
      ++decayed;
      path += kv::tree(3, end) + 1.0;  // the beam starts at z = -1 along +z
    }
    const double m = 497.611, ctau = 2.6844;
    const double expected = std::sqrt(t * (t + 2.0 * m)) / m * ctau;
    const double mean = path / double(decayed);
    std::string r;
    if (decayed != histories) r += " " + std::to_string(histories - decayed) + " did not decay";
    if (std::fabs(mean - expected) > 4.0 * expected / std::sqrt(double(decayed)))
      r += " mean path " + std::to_string(mean) + " cm, expected " + std::to_string(expected);
    return r.empty() ? std::string("ok") : r;
  });
  EXPECT_EQ(out, "ok");
}

// A CT cube of two 5 cm voxels along x whose Hounsfield values fall in one tissue class: one
// medium, two densities. A neutral particle's mean free path in cm scales with the inverse of
// the local density, so the mass thickness it crosses before an interaction (path times
// density) is the same in both voxels, whatever their density.
TEST(StepLoop, NeutralPathsScaleWithTheInverseVoxelDensity) {
  const std::string out = in_child([] {
    const char* geo = kvtest::ct_box_geo.c_str();
    const std::string mat = std::string(phantom::mat_dat) + "MEDIUM 2\nVOXMED\nEND\n";
    const std::string hed =
        "version 1.4\ndimx 2\ndimy 1\ndimz 1\npixel_size 50.0\nslice_distance 50.0\n"
        "num_bytes 2\nbyte_order aix\n";
    const int16_t hu[2] = {-900, -200};
    std::string cube;
    for (int16_t h : hu) {
      cube += static_cast<char>((static_cast<uint16_t>(h) >> 8) & 0xff);
      cube += static_cast<char>(static_cast<uint16_t>(h) & 0xff);
    }
    phantom::set_up(phantom::pencil_beam("JPART0 1\n", 100.0, 0, 0, 1), geo, -1, mat,
                    {{"ct.hed", hed}, {"ct.ctx", cube}});
    double mass_thickness[2], rho[2];
    int32_t media[2];
    for (int v = 0; v < 2; ++v) {
      double x = 2.5 + 5.0 * v, y = 2.5, z = 2.5, u = 0.0, w = 0.0, c = 1.0;
      int32_t zone = 0;
      kv::gzone(x, y, z, u, w, c, zone);
      kv::gdatap.x(1) = x;
      kv::gdatap.x(2) = y;
      kv::gdatap.x(3) = z;
      kv::gdatap.nzonc = zone;
      media[v] = kv::gzmedxyz(x, y, z, zone);
      int16_t h = hu[v];
      rho[v] = kv::hu2rho(h);
      float tau = 1.0f;
      double tend = 0.0, s = 0.0;
      int32_t kstate = -1;
      kv::passn(tau, 1, 100.0, media[v], 1e10, tend, s, kstate);
      mass_thickness[v] = s * rho[v];
    }
    char buf[200];
    std::snprintf(buf, sizeof buf, "media %d %d, densities %.6g %.6g, g/cm2 %.9g %.9g", media[0],
                  media[1], rho[0], rho[1], mass_thickness[0], mass_thickness[1]);
    if (media[0] != media[1] || !(std::fabs(rho[0] - rho[1]) > 0.01) ||
        !(std::fabs(mass_thickness[0] - mass_thickness[1]) < 1e-5 * mass_thickness[0]))
      return std::string(buf);
    return std::string("ok");
  });
  EXPECT_EQ(out, "ok");
}

}  // namespace
